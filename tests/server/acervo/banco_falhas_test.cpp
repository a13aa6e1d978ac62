// The store when things go wrong: a full disk, a damaged file, another
// process holding the lock. Importing says what happened, names the files,
// and leaves the store as it was; loading refuses a damaged store.

#include "server/acervo/banco.h"
#include "server/acervo/carregar_acervo.h"
#include "server/executar.h"
#include "server/acervo/importar_csv.h"
#include "tests/falhas/montagem_privada.h"
#include "tests/server/apoio_banco.h"

#include <gtest/gtest.h>

#include <QString>

#include <chrono>
#include <cstdio>
#include <future>
#include <sstream>
#include <thread>

#include <unistd.h>

using namespace servidor;
using teste::PastaDeTeste;

namespace {

struct Saida final {
    int codigo = 0;
    std::string saida;
    std::string erros;
};

Saida rodar(const std::vector<std::string>& argumentos)
{
    std::ostringstream saida, erros;
    const int codigo = executar(argumentos, saida, erros);
    return {codigo, saida.str(), erros.str()};
}

// A tmpfs of 8 MB, filled up to what each case leaves free: the import of
// 30,000 pools needs more, whether it fails on the journal, on a page of the
// store that SQLite writes out of its cache midway, or at the commit.
TEST(DiscoCheio, ImportarDizOMotivoENaoDeixaRastro)
{
    const struct {
        const char* nome;
        bool versao1;
        std::size_t livres;
    } casos[] = {
        {"nada livre", false, 0},
        {"uma página livre", false, 4096},
        {"64 KB livres", false, 65536},
        {"1 MB livre", false, 1 << 20},
        {"versão 1, a atualização do esquema não cabe", true, 16384},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const PastaDeTeste pasta("disco-cheio");
        const std::string csv = pasta / "boloes.csv";
        std::filesystem::create_directory(pasta / "disco");
        MontagemPrivada montagem;
        if (!montagem.ok())
            GTEST_SKIP() << "no private mount namespace here: " << montagem.erro().toStdString();
        ASSERT_TRUE(montagem.montarTmpfs(QString::fromStdString(pasta / "disco"), QStringLiteral("size=8m,mode=0755")))
            << montagem.erro().toStdString();
        const std::string banco = pasta / "disco/demo.db";
        teste::gerarBanco(banco, {20, 1000, 1, 100});
        if (c.versao1)
            teste::voltarParaVersao1(banco);
        teste::gravarArquivo(csv, teste::csvDeBoloes(banco, 30000));
        const std::string enchimento = pasta / "disco/enchimento";
        {
            FILE* f = std::fopen(enchimento.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            const std::string bloco(4096, 'x');
            while (std::fwrite(bloco.data(), 1, bloco.size(), f) == bloco.size() && std::fflush(f) == 0) {}
            std::fclose(f);
        }
        std::filesystem::resize_file(enchimento, std::filesystem::file_size(enchimento) / 4096 * 4096 - c.livres);
        const std::string antes = teste::lerArquivo(banco);

        const Saida s = rodar({"importar", "--banco", banco, csv});
        EXPECT_EQ(s.codigo, 1);
        EXPECT_TRUE(s.erros.starts_with("erro: " + csv)) << s.erros;
        EXPECT_NE(s.erros.find(": nada foi importado: disco cheio ao gravar " + banco + " ("), std::string::npos)
            << s.erros;
        EXPECT_EQ(s.erros.find("rollback"), std::string::npos) << s.erros;
        EXPECT_EQ(s.saida, "");
        EXPECT_FALSE(std::filesystem::exists(banco + "-journal"));
        EXPECT_TRUE(teste::lerArquivo(banco) == antes) << "the store changed";

        // With room again the same import goes through.
        std::filesystem::remove(enchimento);
        const Saida depois = rodar({"importar", "--banco", banco, csv});
        EXPECT_EQ(depois.codigo, 0) << depois.erros;
        EXPECT_TRUE(depois.saida.ends_with("30.000 bolões importados, 0 linhas rejeitadas\n")) << depois.saida;
        Banco b(banco, Banco::Modo::leitura);
        EXPECT_EQ(carregarAcervo(b).boloes.size(), 31000u);
    }
}

// Damage of several kinds, among them one on a page of the index that a
// load never reads: only the integrity check finds that one.
TEST(BancoDanificado, RecusadoAoImportarAoCarregarEAoIniciar)
{
    // Bytes written over a page of a table or index (the header's page when none is named).
    const struct {
        const char* nome;
        const char* objeto;
        std::size_t desvio;
        std::string bytes;
    } casos[] = {
        {"cabeçalho", nullptr, 0, "isto não é SQLite"},
        {"folha da tabela de bolões", "bolao", 20, std::string(200, '\x5a')},
        {"folha zerada da tabela de bolões", "bolao", 0, std::string(4096, '\0')},
        {"folha do índice dos códigos", "bolao_por_codigo", 40, std::string(100, '\x7f')},
        {"tabela de concursos sem células", "concurso", 3, std::string(2, '\0')},
        // Read without an error, as a contest with fewer matches: only the check says why.
        {"índice dos jogos com entradas a menos", "sqlite_autoindex_jogo_1", 3, std::string("\x00\x1e", 2)},
        {"arquivo cortado", nullptr, 0, ""},
    };
    const PastaDeTeste pasta("danificado");
    const std::string limpo = pasta / "limpo.db";
    teste::gerarBanco(limpo);
    const std::string csv = pasta / "boloes.csv";
    teste::gravarArquivo(csv, teste::csvDeBoloes(limpo, 5));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string banco = pasta / "demo.db";
        std::filesystem::copy_file(limpo, banco, std::filesystem::copy_options::overwrite_existing);
        if (c.bytes.empty())
            std::filesystem::resize_file(banco, std::filesystem::file_size(banco) * 2 / 3 / 4096 * 4096);
        else
            teste::escreverNaPagina(banco, c.objeto ? teste::paginaDe(banco, c.objeto) : 1, c.desvio, c.bytes);
        const std::string antes = teste::lerArquivo(banco);

        const Saida s = rodar({"importar", "--banco", banco, csv});
        EXPECT_EQ(s.codigo, 1);
        EXPECT_TRUE(s.erros.starts_with("erro: " + csv + ": nada foi importado: " + banco + " está danificado"))
            << s.erros;
        EXPECT_EQ(s.erros.find('\n'), s.erros.size() - 1) << "one line: " << s.erros;
        EXPECT_EQ(s.saida, "");
        EXPECT_TRUE(teste::lerArquivo(banco) == antes) << "the import wrote into a damaged store";

        bool recusado = true;
        for (const unsigned leitores : {1u, 4u}) {
            try {
                Banco b(banco, Banco::Modo::leitura);
                carregarAcervo(b, leitores);
                ADD_FAILURE() << "loaded with " << leitores << " readers";
                recusado = false;
            } catch (const ErroBanco& e) {
                EXPECT_TRUE(std::string(e.what()).starts_with(banco + " está danificado")) << e.what();
            }
        }
        // Only when it cannot load: a server that loads would serve on.
        if (recusado) {
            const Saida servidor = rodar({"--banco", banco, "--porta", "0"});
            EXPECT_EQ(servidor.codigo, 1);
            EXPECT_TRUE(servidor.erros.starts_with("erro: " + banco + " está danificado")) << servidor.erros;
        }
    }
}

// Another connection holds a lock of each kind; it lets go after a moment,
// or only after the import has given up.
TEST(BancoTravado, ImportarEsperaEDepoisDesiste)
{
    const struct {
        const char* nome;
        const char* travar;
    } travas[] = {
        {"leitura", "BEGIN; SELECT count(*) FROM bolao"},
        {"escrita", "BEGIN IMMEDIATE; UPDATE loterica SET telefone = telefone"},
        {"exclusiva", "BEGIN EXCLUSIVE"},
    };
    const PastaDeTeste pasta("travado");
    const std::string banco = pasta / "demo.db";
    teste::gerarBanco(banco, {20, 500, 1, 50});
    for (const auto& t : travas) {
        for (const bool soltaATempo : {true, false}) {
            SCOPED_TRACE(std::string(t.nome) + (soltaATempo ? ", solta a tempo" : ", não solta"));
            const std::int64_t boloes = teste::contarBoloes(banco);
            const std::string csv = pasta / "boloes.csv";
            teste::gravarArquivo(csv, teste::csvDeBoloes(banco, 50, int(boloes)));

            std::promise<void> travado, desistiu;
            std::atomic<bool> soltou = false;
            std::thread outro([&] {
                Banco b(banco, Banco::Modo::escrita);
                b.executar(t.travar);
                travado.set_value();
                if (soltaATempo)
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                else
                    desistiu.get_future().wait();
                soltou = true;
                b.executar("COMMIT");
            });
            travado.get_future().wait();
            if (soltaATempo) {
                RelatorioImportacao r;
                std::string erro;
                try {
                    r = importarArquivo(banco, csv);
                } catch (const ErroBanco& e) {
                    erro = e.what();
                }
                EXPECT_TRUE(soltou) << "the import ran while the lock was held";
                outro.join();
                EXPECT_EQ(erro, "") << "the import did not wait for the lock";
                EXPECT_EQ(r.importados, 50);
                EXPECT_EQ(teste::contarBoloes(banco), boloes + 50);
            } else {
                try {
                    importarArquivo(banco, csv, std::chrono::milliseconds(200));
                    ADD_FAILURE() << "imported";
                } catch (const ErroBanco& e) {
                    EXPECT_EQ(std::string(e.what()),
                              csv + ": nada foi importado: " + banco
                                  + " continua em uso por outro processo depois de 200 ms de espera; tente de novo "
                                    "(database is locked)");
                }
                EXPECT_FALSE(soltou);
                desistiu.set_value();
                outro.join();
                EXPECT_EQ(teste::contarBoloes(banco), boloes);
                EXPECT_FALSE(std::filesystem::exists(banco + "-journal"));
            }
        }
    }
}

}  // namespace
