// Loading a store: over several connections the same as over one, stores of
// the first schema loaded as they are and brought up to date by an import,
// and a load that never mixes two states of the file.

#include "server/acervo/banco.h"
#include "server/acervo/carregar_acervo.h"
#include "server/acervo/esquema.h"
#include "server/executar.h"
#include "server/acervo/importar_csv.h"
#include "tests/server/apoio.h"
#include "tests/server/apoio_banco.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

using namespace servidor;
using teste::PastaDeTeste;

namespace {

Acervo carregar(const std::string& caminho, unsigned leitores = 0)
{
    Banco b(caminho, Banco::Modo::leitura);
    return carregarAcervo(b, leitores);
}

// The first line where two loads differ, or nothing.
std::string diferenca(const Acervo& a, const Acervo& b)
{
    const auto x = teste::resumo(a), y = teste::resumo(b);
    for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i)
        if (x[i] != y[i])
            return "line " + std::to_string(i) + ":\n  " + x[i].substr(0, 300) + "\n  " + y[i].substr(0, 300);
    return x.size() == y.size()
               ? std::string()
               : "one has " + std::to_string(x.size()) + " lines, the other " + std::to_string(y.size());
}

// Ids with gaps, pools of past contests before and after the current
// ones, shops in no particular order: every way a share of ids can go wrong.
class CargaDoAcervo : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pasta_ = std::make_unique<PastaDeTeste>("carga");
        const std::string banco = *pasta_ / "demo.db";
        teste::gerarBanco(banco);
        std::istringstream csv(teste::csvDeBoloes(banco, 700));
        Banco b(banco, Banco::Modo::escrita);
        importarCsv(b, csv, "boloes.csv");
        b.executar("DELETE FROM bolao WHERE id % 7 = 3 OR id BETWEEN 1200 AND 1450");
        b.executar("INSERT INTO bolao (concurso, loterica, preco_cota, cotas, cotas_disponiveis, j1, j2, j3, j4, j5, "
                   "j6, j7, j8, j9, j10, j11, j12, j13, j14, mascara) SELECT concurso, loterica, preco_cota, cotas, "
                   "cotas_disponiveis, j1, j2, j3, j4, j5, j6, j7, j8, j9, j10, j11, j12, j13, j14, mascara FROM bolao "
                   "WHERE concurso <> (SELECT numero FROM concurso WHERE atual = 1) LIMIT 150");
    }
    static void TearDownTestSuite() { pasta_.reset(); }
    static std::string banco() { return *pasta_ / "demo.db"; }
    static inline std::unique_ptr<PastaDeTeste> pasta_;
};

TEST_F(CargaDoAcervo, EmParaleloIgualAUmaConexao)
{
    const Acervo uma = carregar(banco(), 1);
    ASSERT_GT(uma.boloes.size(), 2500u);
    ASSERT_FALSE(uma.rankingSecos.empty());
    for (const unsigned leitores : {2u, 3u, 5u, 8u, 0u}) {
        SCOPED_TRACE(leitores);
        const Acervo varias = carregar(banco(), leitores);
        EXPECT_EQ(diferenca(uma, varias), "");
    }
    // The same data in memory, where there is no second connection.
    Banco arquivo(banco(), Banco::Modo::leitura);
    Banco memoria(":memory:", Banco::Modo::criar);
    sqlite3_backup* copia = sqlite3_backup_init(memoria.nativo(), "main", arquivo.nativo(), "main");
    ASSERT_NE(copia, nullptr);
    sqlite3_backup_step(copia, -1);
    ASSERT_EQ(sqlite3_backup_finish(copia), SQLITE_OK);
    EXPECT_EQ(diferenca(uma, carregarAcervo(memoria, 4)), "");
}

// The mask that the server writes is the one the texts give.
TEST_F(CargaDoAcervo, MascaraGuardadaEADosTextos)
{
    Banco b(banco(), Banco::Modo::leitura);
    Instrucao st = b.preparar("SELECT mascara, j1, j2, j3, j4, j5, j6, j7, j8, j9, j10, j11, j12, j13, j14 FROM bolao");
    int linhas = 0;
    while (st.passo()) {
        std::vector<std::string> textos;
        for (int j = 1; j <= jogosPorConcurso; ++j)
            textos.push_back(st.texto(j));
        const auto m = mascaraDeTextos(textos);
        ASSERT_TRUE(m);
        ASSERT_EQ(Mascara(st.inteiro(0)), comTriplos(*m)) << textos[0] << textos[1];
        ++linhas;
    }
    EXPECT_GT(linhas, 3000);
}

// A stored mask that the texts could not give is refused, not served.
TEST_F(CargaDoAcervo, MascaraImpossivelERecusada)
{
    const PastaDeTeste pasta("mascara-impossivel");
    const Mascara casos[] = {
        0,                                                    // no column in any row
        comTriplos(teste::colunas({})) | (Mascara{1} << 42),  // a triple sign without the triple
        teste::colunas({{0, "1X2"}}),                         // a triple without its sign
        comTriplos(teste::colunas({})) | (Mascara{1} << 60),  // beyond the signs
    };
    for (const Mascara m : casos) {
        SCOPED_TRACE(m);
        const std::string copia = pasta / "copia.db";
        std::filesystem::copy_file(banco(), copia, std::filesystem::copy_options::overwrite_existing);
        {
            // As a damaged or hand-made file could have it.
            Banco b(copia, Banco::Modo::escrita);
            Instrucao st = b.preparar("UPDATE bolao SET mascara = ?1 WHERE id = (SELECT max(id) FROM bolao)");
            st.ligar(1, std::int64_t(m)).executar();
        }
        for (const unsigned leitores : {1u, 3u}) {
            try {
                carregar(copia, leitores);
                ADD_FAILURE() << "loaded";
            } catch (const ErroBanco& e) {
                EXPECT_NE(std::string(e.what()).find("com jogo inválido"), std::string::npos) << e.what();
            }
        }
    }
}

// A store of the first version is loaded as it is, without a write (the
// server opens it read-only), and the first import brings it up to date.
TEST_F(CargaDoAcervo, BancoDaVersaoAnterior)
{
    const PastaDeTeste pasta("versao1");
    const std::string antigo = pasta / "antigo.db";
    std::filesystem::copy_file(banco(), antigo);
    teste::voltarParaVersao1(antigo);
    ASSERT_EQ(teste::versaoDoBanco(antigo), 1);
    const std::string bytes = teste::lerArquivo(antigo);
    const Acervo atual = carregar(banco());
    for (const unsigned leitores : {1u, 4u})
        EXPECT_EQ(diferenca(atual, carregar(antigo, leitores)), "") << leitores;
    EXPECT_TRUE(teste::lerArquivo(antigo) == bytes);

    const std::string csv = pasta / "boloes.csv";
    teste::gravarArquivo(csv, teste::csvDeBoloes(antigo, 3, 9000));
    std::ostringstream saida, erros;
    EXPECT_EQ(executar(std::vector<std::string>{"importar", "--banco", antigo, csv}, saida, erros), 0) << erros.str();
    EXPECT_EQ(saida.str(), antigo + " atualizado para a versão " + std::to_string(versaoEsquema)
                               + " do esquema\n3 bolões importados, 0 linhas rejeitadas\n");
    EXPECT_EQ(teste::versaoDoBanco(antigo), versaoEsquema);
    const Acervo depois = carregar(antigo);
    ASSERT_EQ(depois.boloes.size(), atual.boloes.size() + 3);
    for (std::size_t i = 0; i < atual.boloes.size(); ++i) {
        ASSERT_EQ(depois.boloes[i].id, atual.boloes[i].id);
        ASSERT_EQ(depois.mascaras[i], atual.mascaras[i]);
    }
    EXPECT_EQ(depois.rankingPontos.size(), atual.rankingPontos.size());
    {
        Banco b(antigo, Banco::Modo::leitura);
        verificarIntegridade(b);
        Instrucao indice = b.preparar("SELECT count(*) FROM sqlite_schema WHERE name = 'bolao_por_codigo'");
        ASSERT_TRUE(indice.passo());
        EXPECT_EQ(indice.inteiro(0), 1);
    }
    // Brought up to date, it imports as any other: the same file again changes nothing.
    saida.str("");
    EXPECT_EQ(executar(std::vector<std::string>{"importar", "--banco", antigo, csv}, saida, erros), 0);
    EXPECT_EQ(saida.str(), "0 bolões importados, 3 já estavam no banco, 0 linhas rejeitadas\n");
}

TEST_F(CargaDoAcervo, VersoesQueNaoSaoDesteProgramaNaoSaoTocadas)
{
    const PastaDeTeste pasta("versoes");
    const std::string v = std::to_string(versaoEsquema), depois = std::to_string(versaoEsquema + 1);
    const std::pair<int, std::string> casos[] = {
        {0, " não é um banco do quinvara-servidor (versão de esquema 0 em vez de " + v + ")"},
        {versaoEsquema + 1,
         " foi feito por uma versão mais nova do quinvara-servidor (esquema " + depois + "; esta lê até o " + v + ")"},
    };
    const std::string csv = pasta / "boloes.csv";
    teste::gravarArquivo(csv, teste::csvDeBoloes(banco(), 3, 9000));
    for (const auto& [versao, motivo] : casos) {
        SCOPED_TRACE(versao);
        const std::string outro = pasta / "outro.db";
        std::filesystem::copy_file(banco(), outro, std::filesystem::copy_options::overwrite_existing);
        Banco(outro, Banco::Modo::escrita).executar(("PRAGMA user_version = " + std::to_string(versao)).c_str());
        const std::string bytes = teste::lerArquivo(outro);
        try {
            carregar(outro);
            ADD_FAILURE() << "loaded";
        } catch (const ErroBanco& e) {
            EXPECT_EQ(std::string(e.what()), outro + motivo);
        }
        std::ostringstream saida, erros;
        EXPECT_EQ(executar(std::vector<std::string>{"importar", "--banco", outro, csv}, saida, erros), 1);
        EXPECT_EQ(erros.str(), "erro: " + csv + ": nada foi importado: " + outro + motivo + "\n");
        EXPECT_TRUE(teste::lerArquivo(outro) == bytes);
    }
}

// A store replaced under the same name after the caller opened it (a new
// demo, a restored copy): every connection must read the file the caller
// has, not part of one and part of the other.
TEST_F(CargaDoAcervo, ArquivoTrocadoDepoisDeAbertoNaoSeMistura)
{
    const PastaDeTeste pasta("trocado");
    const std::string caminho = pasta / "servido.db";
    std::filesystem::copy_file(banco(), caminho);
    const Acervo esperado = carregar(caminho, 1);
    Banco aberto(caminho, Banco::Modo::leitura);
    const std::string outro = pasta / "novo.db";
    teste::gerarBanco(outro, {20, 5000, 1, 100});
    std::filesystem::rename(outro, caminho);
    EXPECT_EQ(diferenca(esperado, carregarAcervo(aberto, 4)), "");
}

// A writer that is committing waits for the load's read transaction; the
// load's own extra connections cannot get their lock meanwhile. The load
// must then read on alone, not wait for the writer that waits for it.
TEST_F(CargaDoAcervo, EscritorEsperandoNaoTravaACarga)
{
    const PastaDeTeste pasta("escritor");
    const std::string caminho = pasta / "servido.db";
    std::filesystem::copy_file(banco(), caminho);
    const Acervo esperado = carregar(caminho, 1);

    struct Cena final {
        std::string caminho;
        std::thread escritor;
        std::atomic<bool> escreveu = false;
        std::string erroDoEscritor;
        bool pendente = false;
    } cena;
    cena.caminho = caminho;
    Banco aberto(caminho, Banco::Modo::leitura);
    // When the load reads the matches it already holds its read transaction
    // (the current contest came first): a writer starts its commit then, and
    // is seen waiting before the load goes on.
    sqlite3_trace_v2(
        aberto.nativo(), SQLITE_TRACE_STMT,
        [](unsigned, void* p, void*, void* sql) {
            auto& c = *static_cast<Cena*>(p);
            if (c.escritor.joinable()
                || std::string_view(static_cast<const char*>(sql)).find("FROM jogo WHERE") == std::string_view::npos)
                return 0;
            c.escritor = std::thread([&c] {
                try {
                    Banco b(c.caminho, Banco::Modo::escrita);
                    b.executar("BEGIN IMMEDIATE");
                    b.executar("DELETE FROM bolao WHERE id IN (SELECT id FROM bolao WHERE concurso = "
                               "(SELECT numero FROM concurso WHERE atual = 1) LIMIT 10)");
                    b.executar("COMMIT");
                    c.escreveu = true;
                } catch (const std::exception& e) {
                    c.erroDoEscritor = e.what();
                }
            });
            // Pending: a new reader is refused at once.
            for (int i = 0; i < 500 && !c.pendente; ++i) {
                try {
                    Banco sonda(c.caminho, Banco::Modo::leitura, std::chrono::milliseconds(0));
                    sonda.preparar("SELECT count(*) FROM concurso").passo();
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                } catch (const ErroBanco& e) {
                    c.pendente = e.ocupado();
                }
            }
            return 0;
        },
        &cena);
    const Acervo lido = carregarAcervo(aberto, 4);
    sqlite3_trace_v2(aberto.nativo(), 0, nullptr, nullptr);
    ASSERT_TRUE(cena.escritor.joinable());
    cena.escritor.join();
    EXPECT_TRUE(cena.pendente) << "the writer was never seen waiting";
    EXPECT_EQ(diferenca(esperado, lido), "");
    EXPECT_TRUE(cena.escreveu) << cena.erroDoEscritor;
    EXPECT_EQ(carregar(caminho).boloes.size() + 10, esperado.boloes.size());
}

// In WAL mode a writer commits while the load reads: every connection of the
// load must still read one and the same state of the store. First a commit
// at a known moment, then a writer committing all along: the loads go on
// until it has committed several times while they ran, however slowly a
// busy machine lets it write (at least 30 loads, and 5 commits).
TEST_F(CargaDoAcervo, EmWalUmEstadoSoComUmEscritorGravando)
{
    const PastaDeTeste pasta("wal");
    const std::string caminho = pasta / "servido.db";
    std::filesystem::copy_file(banco(), caminho);
    Banco escritor(caminho, Banco::Modo::escrita);
    escritor.executar("PRAGMA journal_mode = WAL");
    {
        // The load's read transaction has begun when it reads the matches
        // (the current contest came first): new prices are committed then,
        // and the load must give the state of before.
        const Acervo antes = carregar(caminho, 1);
        struct Cena final {
            std::string caminho;
            bool escreveu = false;
            std::string erro;
        } cena{caminho, false, {}};
        Banco aberto(caminho, Banco::Modo::leitura);
        sqlite3_trace_v2(
            aberto.nativo(), SQLITE_TRACE_STMT,
            [](unsigned, void* p, void*, void* sql) {
                auto& c = *static_cast<Cena*>(p);
                if (c.escreveu || !c.erro.empty()
                    || std::string_view(static_cast<const char*>(sql)).find("FROM jogo WHERE")
                           == std::string_view::npos)
                    return 0;
                try {
                    Banco b(c.caminho, Banco::Modo::escrita);
                    b.executar("UPDATE bolao SET preco_cota = preco_cota + 1");
                    c.escreveu = true;
                } catch (const std::exception& e) {
                    c.erro = e.what();
                }
                return 0;
            },
            &cena);
        const Acervo lido = carregarAcervo(aberto, 4);
        sqlite3_trace_v2(aberto.nativo(), 0, nullptr, nullptr);
        ASSERT_TRUE(cena.escreveu) << cena.erro;
        EXPECT_EQ(diferenca(antes, lido), "");
        EXPECT_NE(diferenca(antes, carregar(caminho, 1)), "") << "the commit changed nothing";
    }
    // Each commit gives every pool of the contest one price: a load of one state has one price.
    std::atomic<bool> parar = false;
    std::atomic<int> commits = 0;
    std::string erroDoEscritor;
    std::atomic<bool> escritorParou = false;
    escritor.executar("UPDATE bolao SET preco_cota = 99");
    std::thread escrevendo([&] {
        try {
            Instrucao st = escritor.preparar("UPDATE bolao SET preco_cota = ?1");
            for (int preco = 100; !parar; ++preco) {
                st.ligar(1, preco).executar();
                ++commits;
            }
        } catch (const std::exception& e) {
            erroDoEscritor = e.what();
        }
        escritorParou = true;
    });
    // The writer is under way before the first load.
    while (commits == 0 && !escritorParou)
        std::this_thread::yield();
    const int antes = commits;
    std::string problema;
    int vez = 0;
    // The bound only stops a writer that no longer gets anywhere from holding the test.
    for (; problema.empty() && !escritorParou && (vez < 30 || commits - antes < 5) && vez < 5000; ++vez) {
        try {
            const Acervo a = carregar(caminho, 4);
            const auto [menor, maior] = std::minmax_element(a.boloes.begin(), a.boloes.end(),
                                                            [](const Bolao& x, const Bolao& y) {
                                                                return x.precoCota < y.precoCota;
                                                            });
            if (a.boloes.empty() || menor->precoCota != maior->precoCota)
                problema = "carga " + std::to_string(vez) + ": preços de " + std::to_string(menor->precoCota) + " a "
                           + std::to_string(maior->precoCota);
        } catch (const std::exception& e) {
            problema = e.what();
        }
    }
    parar = true;
    escrevendo.join();
    EXPECT_EQ(problema, "");
    EXPECT_EQ(erroDoEscritor, "");
    EXPECT_GE(commits - antes, 5) << "the writer hardly wrote during " << vez << " loads";
}

}  // namespace
