// The keys' commands killed by SIGKILL between any two of their writes, on
// a store of the current schema and on one of version 3 that the command
// upgrades first, in rollback-journal and in WAL mode: the store is whole,
// its pools as they were, the shop has its old key or the command's result
// (never half of either), and the operator's next command works.

#include "server/acervo/banco.h"
#include "server/acervo/recarga.h"
#include "server/publicacao/chaves.h"
#include "tests/server/apoio_banco.h"
#include "tests/server/processo.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

void limparAo(const std::string& caminho)
{
    for (const char* resto : {"", "-journal", "-wal", "-shm"})
        fs::remove(caminho + resto);
}

// The shop's key's hash, or "-"; after a check of the whole store.
std::string hashGuardado(const std::string& banco, const std::string& loterica)
{
    servidor::Banco b(banco, servidor::Banco::Modo::escrita);
    servidor::Instrucao ic = b.preparar("PRAGMA integrity_check");
    EXPECT_TRUE(ic.passo() && ic.texto(0) == "ok") << banco;
    if (!b.preparar("SELECT 1 FROM sqlite_schema WHERE name = 'chave_publicacao'").passo())
        return "-";
    servidor::Instrucao st = b.preparar("SELECT hash FROM chave_publicacao WHERE loterica = ?1");
    st.ligar(1, loterica);
    return st.passo() ? st.texto(0) : "-";
}

struct Rodada final {
    int codigo;
    std::string saida;
};

Rodada rodar(std::vector<std::string> args, long morrerEm = 0)
{
    if (morrerEm > 0)
        args.insert(args.begin(), std::to_string(morrerEm));
    teste::Processo p(teste::Processo::Opcoes{
        .argumentos = args, .executavel = morrerEm > 0 ? std::optional<std::string>(MORRER_AO_GRAVAR) : std::nullopt});
    const auto fim = p.esperarFim(60s);
    EXPECT_TRUE(fim.has_value());
    return {fim.value_or(-1), p.saida()};
}

void matarEmCadaGravacao(bool wal)
{
    const teste::PastaDeTeste pasta(wal ? "chaves-mortas-wal" : "chaves-mortas");
    const std::string modelo = pasta / "modelo.db";
    teste::gerarBanco(modelo, {20, 300, 1, 50});
    std::string loterica;
    {
        servidor::Banco b(modelo, servidor::Banco::Modo::leitura);
        servidor::Instrucao st = b.preparar("SELECT codigo FROM loterica ORDER BY codigo LIMIT 1");
        ASSERT_TRUE(st.passo());
        loterica = st.texto(0);
    }
    const auto boloes = teste::resumo(*servidor::carregarDoArquivo(modelo));
    const std::string banco = pasta / "caso.db";

    struct Caso final {
        const char* nome;
        const char* acao;
        bool comChave;  // the shop has a key before
        bool antigo;    // the store is of version 3: the command upgrades it first
    };
    const Caso casos[] = {
        {"criar", "criar", false, false},
        {"criar num banco da versão 3", "criar", false, true},
        {"trocar", "trocar", true, false},
        {"revogar", "revogar", true, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        std::string chaveAntes;
        const auto preparar = [&] {
            limparAo(banco);
            fs::copy_file(modelo, banco);
            if (c.antigo)
                teste::voltarParaVersao3(banco);
            if (wal)
                servidor::Banco(banco, servidor::Banco::Modo::escrita).executar("PRAGMA journal_mode = WAL");
            if (c.comChave) {
                servidor::Banco b(banco, servidor::Banco::Modo::escrita);
                servidor::Instrucao st = b.preparar("INSERT INTO chave_publicacao (loterica, hash, criada) "
                                                    "VALUES (?1, ?2, 0)");
                st.ligar(1, loterica).ligar(2, servidor::hashDaChave("a chave de antes")).executar();
            }
        };
        preparar();
        const std::string antes = hashGuardado(banco, loterica);
        const std::vector<std::string> args = {"chaves", c.acao, "--banco", banco, loterica};
        ASSERT_EQ(rodar(args).codigo, 0);
        const std::string depois = hashGuardado(banco, loterica);
        ASSERT_NE(antes, depois) << "the command changes nothing: the case shows nothing";

        int mortes = 0, depoisDoCommit = 0;
        for (long n = 1;; ++n) {
            SCOPED_TRACE("morto na gravação " + std::to_string(n));
            preparar();
            const Rodada r = rodar(args, n);
            if (r.codigo != 128 + SIGKILL) {
                ASSERT_EQ(r.codigo, 0);
                break;
            }
            ++mortes;
            const std::string agora = hashGuardado(banco, loterica);
            // A new key is a new hash each run: what is after is a whole hash not the one before.
            const bool comoAntes = agora == antes;
            const bool comoDepois = c.acao == std::string("revogar") ? agora == "-"
                                                                     : agora != antes && agora.size() == 64u;
            EXPECT_TRUE(comoAntes || comoDepois) << "a state neither before nor after: " << agora;
            depoisDoCommit += comoDepois;
            EXPECT_EQ(teste::resumo(*servidor::carregarDoArquivo(banco)), boloes) << "the pools changed";
            // What the operator does next works: the same command when
            // nothing was done; when a key was made but never shown, trocar.
            const bool feito = comoDepois;
            const std::string seguinte = feito && c.acao == std::string("criar") ? "trocar" : c.acao;
            if (!feito || seguinte != c.acao) {
                const Rodada de_novo = rodar({"chaves", seguinte, "--banco", banco, loterica});
                EXPECT_EQ(de_novo.codigo, 0);
                if (seguinte != "revogar") {
                    const std::string chave = de_novo.saida.substr(0, de_novo.saida.find('\n'));
                    servidor::Banco b(banco, servidor::Banco::Modo::leitura);
                    EXPECT_TRUE(servidor::conferirChave(b, loterica, chave)) << "the key shown does not open";
                }
            }
        }
        std::printf("chaves %s (%s): morto em %d gravações (%d depois de gravar), em cada uma o banco inteiro\n",
                    c.nome, wal ? "WAL" : "diário", mortes, depoisDoCommit);
        EXPECT_GT(mortes, 1);
    }
}

// Two suites, so that ctest runs them side by side.
TEST(ChavesMortas, EmCadaGravacaoOBancoFicaInteiroEOProximoComandoFunciona)
{
    matarEmCadaGravacao(false);
}

TEST(ChavesMortasWal, EmCadaGravacaoOBancoFicaInteiroEOProximoComandoFunciona)
{
    matarEmCadaGravacao(true);
}

}  // namespace
