// Publications through the handler into a real store: what each answer
// says, what the store then holds, and what comes of two writers at once.

#include "server/acervo/importar_csv.h"
#include "server/publicacao/atendente_publicacao.h"
#include "server/publicacao/boloes_do_acervo.h"
#include "server/publicacao/chaves.h"
#include "tests/server/apoio_banco.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace servidor;
using namespace std::chrono_literals;

namespace {

const std::string cabecalho = "codigo_loterica;codigo_bolao;preco_cota;cotas;cotas_disponiveis;j1;j2;j3;j4;j5;j6;j7;"
                              "j8;j9;j10;j11;j12;j13;j14\n";

// `n` pools of the shop, codes PREFIXO-1 on, each price its own.
std::string lista(const std::string& loterica, const std::string& prefixo, int n, int preco = 10)
{
    // With prefix "P" and the default preco of 10, the first row is P-1 at 11,50, which the store
    // holds as 1150, with 10 shares and 5 left. The fourteen predictions run through singles,
    // doubles and the triple 1X2, so a file that comes back unchanged has carried each kind.
    std::string t = cabecalho;
    for (int i = 1; i <= n; ++i)
        t += loterica + ";" + prefixo + "-" + std::to_string(i) + ";" + std::to_string(preco + i)
             + ",50;10;5;1;X;2;1X;12;X2;1X2;1;1;1;1;1;1;1\n";
    return t;
}

// The store and its keys are made once for the suite and copied for each test, so a test may
// change the pools without the next one seeing it. Requests go in through pedir, and daLoterica
// reads the outcome from the store itself instead of relying on the answer.
class PublicarNoBanco : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pasta_ = std::make_unique<teste::PastaDeTeste>("publicar");
        modelo_ = *pasta_ / "modelo.db";
        teste::gerarBanco(modelo_, {20, 400, 1, 50});
        Banco b(modelo_, Banco::Modo::escrita);
        Instrucao st = b.preparar("SELECT codigo FROM loterica ORDER BY codigo LIMIT 2");
        st.passo();
        central_ = st.texto(0);
        st.passo();
        outra_ = st.texto(0);
        // The reset ends the read this SELECT still has open before criarChave uses the same
        // connection.
        st.reiniciar();
        chave_ = criarChave(b, central_);
        chaveOutra_ = criarChave(b, outra_);
    }
    static void TearDownTestSuite() { pasta_.reset(); }

    void SetUp() override
    {
        banco = *pasta_ / "banco.db";
        // The previous test left its own banco.db in this folder, hence overwrite_existing.
        std::filesystem::copy_file(modelo_, banco, std::filesystem::copy_options::overwrite_existing);
        OpcoesDoAtendente o;
        o.banco = banco;
        o.espera = 200ms;
        atendente = std::make_unique<AtendentePublicacao>(o, boloes, nullptr, [this] { ++mudancas; });
    }

    // Left out, loterica and chave stand for the first shop and its own key. The target, the
    // header value and the array of fields are locals that outlive the call to atender, so the
    // request can refer to them without owning them.
    Resposta pedir(const std::string& metodo, const std::string& corpo = {}, const std::string& loterica = {},
                   const std::string& chave = {})
    {
        const std::string alvo = "/lotericas/" + (loterica.empty() ? central_ : loterica) + "/boloes";
        const std::string autorizacao = "Bearer " + (chave.empty() ? chave_ : chave);
        const CampoHttp campos[] = {{"authorization", autorizacao}};
        PedidoHttp p;
        p.metodo = metodo;
        p.alvo = alvo;
        p.endereco = "127.0.0.1";
        p.campos = campos;
        p.corpo = corpo;
        return atendente->atender(p);
    }

    // The shop's pools as the store holds them: code, price, for sale.
    std::vector<std::string> daLoterica(const std::string& loterica)
    {
        // A fresh read connection on each call, so it sees what has been committed. Rows come in
        // id order, which the tests expect to be the order of the file, and a pool without a code
        // shows as "-".
        Banco b(banco, Banco::Modo::leitura);
        Instrucao st = b.preparar("SELECT coalesce(codigo_bolao, '-'), preco_cota, cotas_disponiveis FROM bolao "
                                  "WHERE loterica = ?1 AND concurso = (SELECT numero FROM concurso WHERE atual = 1) "
                                  "ORDER BY id");
        st.ligar(1, loterica);
        std::vector<std::string> v;
        while (st.passo())
            v.push_back(st.texto(0) + " " + std::to_string(st.inteiro(1)) + " " + std::to_string(st.inteiro(2)));
        return v;
    }

    static inline std::unique_ptr<teste::PastaDeTeste> pasta_;
    static inline std::string modelo_, central_, outra_, chave_, chaveOutra_;
    std::string banco;
    BoloesDoAcervo boloes;
    std::unique_ptr<AtendentePublicacao> atendente;
    // Raised by the callback given to the handler. Atomic because two requests can run at once in
    // different threads.
    std::atomic<int> mudancas = 0;
};

TEST_F(PublicarNoBanco, OArquivoViraAListaDaLotericaEVoltaComoEstava)
{
    const auto antesDaOutra = daLoterica(outra_);
    const std::size_t tinha = daLoterica(central_).size();
    ASSERT_GT(tinha, 0u);
    const Resposta r = pedir("PUT", lista(central_, "P", 3));
    ASSERT_EQ(r.status, 200) << r.corpo;
    // Here 1150 is the contest number; in the list below the same figure is the price 11,50 in
    // hundredths.
    EXPECT_EQ(r.corpo, "concurso 1150, 1 lotérica: 3 bolões novos, 0 substituídos, 0 já estavam no banco, "
                           + std::to_string(tinha) + " retirados\n");
    const std::vector<std::string> esperados = {"P-1 1150 5", "P-2 1250 5", "P-3 1350 5"};
    EXPECT_EQ(daLoterica(central_), esperados);
    EXPECT_EQ(daLoterica(outra_), antesDaOutra) << "a publicação mexeu noutra lotérica";
    EXPECT_EQ(mudancas, 1);

    // What GET gives is the import format, and goes back changing nothing.
    const Resposta g = pedir("GET");
    ASSERT_EQ(g.status, 200);
    EXPECT_EQ(g.tipo, "text/csv; charset=utf-8");
    EXPECT_EQ(g.corpo, lista(central_, "P", 3));
    const Resposta outraVez = pedir("PUT", g.corpo);
    EXPECT_EQ(outraVez.corpo, "concurso 1150, 1 lotérica: 0 bolões novos, 0 substituídos, 3 já estavam no banco, "
                              "0 retirados\n");
    EXPECT_EQ(daLoterica(central_), esperados);

    const Resposta d = pedir("DELETE");
    EXPECT_EQ(d.status, 200);
    EXPECT_EQ(d.corpo, "3 bolões retirados da lotérica \"" + central_ + "\" no concurso 1150\n");
    EXPECT_TRUE(daLoterica(central_).empty());
    EXPECT_EQ(pedir("GET").corpo, cabecalho);
    // Two PUTs and the DELETE. The PUT that changed nothing still counts, the GETs do not.
    EXPECT_EQ(mudancas, 3);
}

// A file with anything wrong: 422, every reason by its line as importar
// counts them, and the store as it was.
TEST_F(PublicarNoBanco, ArquivoRuimNaoGravaNadaEDizCadaLinha)
{
    const auto antes = daLoterica(central_);
    const struct {
        const char* nome;
        std::string arquivo;
        std::string resposta;
    } casos[] = {
        {"um bolão de outra lotérica", lista(central_, "R", 2) + outra_ + ";R-9;10;10;5;1;1;1;1;1;1;1;1;1;1;1;1;1;1\n",
         "linha 4: bolão de outra lotérica: \"" + outra_ + "\" (este arquivo é só da \"" + central_
             + "\")\n"
               "nada foi publicado: 1 linha rejeitada\n"},
        {"linhas quebradas",
         cabecalho + central_ + ";R-1;10;10;5;1;1\n" + central_ + ";R-2;10;10;11;1;1;1;1;1;1;1;1;1;1;1;1;1;1\n"
             + central_ + ";R-3;10;10;5;4;1;1;1;1;1;1;1;1;1;1;1;1;1\n",
         "linha 2: 7 campos em vez de 19\n"
         "linha 3: cotas_disponiveis inválido: \"11\"\n"
         "linha 4: j1 inválido: \"4\"\n"
         "nada foi publicado: 3 linhas rejeitadas\n"},
        {"o mesmo bolão duas vezes", lista(central_, "R", 1) + lista(central_, "R", 1).substr(cabecalho.size()),
         "linha 3: o bolão \"R-1\" da lotérica \"" + central_
             + "\" já veio na linha 2\n"
               "nada foi publicado: 1 linha rejeitada\n"},
        {"sem cabeçalho", central_ + ";R-1;10;10;5;1;1;1;1;1;1;1;1;1;1;1;1;1;1\n", ""},
        {"vazio", "", ""},
    };
    for (const auto& c : casos) {
        const Resposta r = pedir("PUT", c.arquivo);
        EXPECT_EQ(r.status, 422) << c.nome;
        if (!c.resposta.empty())
            EXPECT_EQ(r.corpo, c.resposta) << c.nome;
        else
            EXPECT_TRUE(r.corpo.starts_with("linha 1: ")) << c.nome << ": " << r.corpo;
        // Checked after each case because some files begin with good rows, which must not stay
        // behind when a later one is refused.
        EXPECT_EQ(daLoterica(central_), antes) << c.nome;
    }
    EXPECT_EQ(mudancas, 0);
}

// Another writer holds the store past the wait: 503 with Retry-After, and
// nothing written; once it lets go, the same request goes through.
TEST_F(PublicarNoBanco, BancoOcupadoRespondeParaTentarDeNovo)
{
    const auto antes = daLoterica(central_);
    {
        Banco outro(banco, Banco::Modo::escrita);
        // IMMEDIATE takes the write lock at once, before anything is written, and SQLite still
        // lets others read. The lock lasts until the ROLLBACK.
        outro.executar("BEGIN IMMEDIATE");
        for (const std::string metodo : {"PUT", "DELETE"}) {
            const Resposta r = pedir(metodo, lista(central_, "O", 2));
            EXPECT_EQ(r.status, 503) << metodo << ": " << r.corpo;
            EXPECT_EQ(r.campos.back(), (std::pair<std::string, std::string>("Retry-After", "5"))) << metodo;
        }
        // Reading waits for nobody.
        EXPECT_EQ(pedir("GET").status, 200);
        outro.executar("ROLLBACK");
    }
    EXPECT_EQ(daLoterica(central_), antes);
    EXPECT_EQ(pedir("PUT", lista(central_, "O", 2)).status, 200);
    EXPECT_EQ(daLoterica(central_).size(), 2u);
}

// Two publications of one shop at once: one after the other, the second
// over the first, never a mix; each answered 200.
TEST_F(PublicarNoBanco, DuasPublicacoesAoMesmoTempoNaoSeMisturam)
{
    // Codes and prices both differ, A-1 at 11,50 and B-1 at 21,50, so a list made of parts of the
    // two equals neither soA nor soB.
    const std::string a = lista(central_, "A", 300, 10), b = lista(central_, "B", 300, 20);
    std::vector<std::string> soA, soB;
    for (int i = 1; i <= 300; ++i) {
        soA.push_back("A-" + std::to_string(i) + " " + std::to_string((10 + i) * 100 + 50) + " 5");
        soB.push_back("B-" + std::to_string(i) + " " + std::to_string((20 + i) * 100 + 50) + " 5");
    }
    int deA = 0, deB = 0;
    // The store is not restored between rounds, so from the second on both writers replace a list
    // that one of them left.
    for (int rodada = 0; rodada < 6; ++rodada) {
        std::promise<void> largada;
        std::shared_future<void> sinal = largada.get_future().share();
        auto fa = std::async(std::launch::async, [&] {
            sinal.wait();
            return pedir("PUT", a).status;
        });
        auto fb = std::async(std::launch::async, [&] {
            sinal.wait();
            return pedir("PUT", b).status;
        });
        // Neither thread can publish before this, which brings the two requests close together.
        // The get() calls below then wait for both answers before the store is read.
        largada.set_value();
        EXPECT_EQ(fa.get(), 200) << rodada;
        EXPECT_EQ(fb.get(), 200) << rodada;
        const auto depois = daLoterica(central_);
        EXPECT_TRUE(depois == soA || depois == soB) << rodada << ": " << depois.size() << " bolões misturados";
        (depois == soA ? deA : deB) += 1;
    }
    std::printf("a última a gravar foi A %d vezes, B %d\n", deA, deB);
}

// An import of other shops' pools runs while the shop publishes: both
// are in the store at the end.
TEST_F(PublicarNoBanco, PublicacaoDuranteImportacaoNaoPerdeNada)
{
    std::string grande = cabecalho;
    for (int i = 0; i < 40000; ++i)
        grande += outra_ + ";I-" + std::to_string(i) + ";5;10;5;1;1;1;1;1;1;1;1;1;1;1;1;1;X2\n";
    const std::string csv = *pasta_ / "grande.csv";
    teste::gravarArquivo(csv, grande);
    const std::size_t daOutraAntes = daLoterica(outra_).size();
    OpcoesDoAtendente o;
    o.banco = banco;
    o.espera = 30s;  // past any import here, so that the publication waits and goes through
    // The fixture's handler waits just 200ms and could answer 503 here. This one is given no
    // callback, so mudancas does not count its publication.
    AtendentePublicacao paciente(o, boloes);
    auto importacao = std::async(std::launch::async, [&] { return importarArquivo(banco, csv, 30s).importados; });
    // Begun once its journal is there.
    bool emCurso = false;
    // SQLite keeps the -journal file beside the store during a write transaction, so its presence
    // marks the import as under way. The second condition ends the loop if the import finishes
    // first, leaving emCurso false.
    while (!(emCurso = std::filesystem::exists(banco + "-journal"))
           && importacao.wait_for(0ms) != std::future_status::ready) {}
    ASSERT_TRUE(emCurso) << "a importação acabou antes de a publicação começar: o caso não mostra nada";
    const std::string autorizacao = "Bearer " + chave_;
    const CampoHttp campos[] = {{"authorization", autorizacao}};
    const std::string arquivo = lista(central_, "D", 5);
    const std::string alvo = "/lotericas/" + central_ + "/boloes";
    PedidoHttp p;
    p.metodo = "PUT";
    p.alvo = alvo;
    p.endereco = "127.0.0.1";
    p.campos = campos;
    p.corpo = arquivo;
    const Resposta r = paciente.atender(p);
    EXPECT_EQ(r.status, 200) << r.corpo;
    // Waits for the import to end, whichever writer finished first; the counts below need both.
    EXPECT_EQ(importacao.get(), 40000);
    EXPECT_EQ(daLoterica(central_).size(), 5u);
    // An import adds to the shop's pools, where a publication would have replaced them.
    EXPECT_EQ(daLoterica(outra_).size(), daOutraAntes + 40000);
}

}  // namespace
