// Each of the season's commands killed with SIGKILL between any two of its
// writes to disk: the store is whole, holds the state from before the
// command or the one after it, and the next run of the command works.

#include "server/acervo/banco.h"
#include "server/acervo/recarga.h"
#include "server/protocolo/atender.h"
#include "tests/server/apoio_banco.h"
#include "tests/server/processo.h"
#include "tests/server/temporada_apoio.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::vector<std::string> alvos = {
    "/menupc&versao=%202.3&phone=C&timer=1",
    "/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=0&ap=0&mat=CRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLF"
    "CRLFCRLFCRLFCRLFCRLF&user=1&timer=1",
    "/PesquisarJogosPeloCdigo=Lot&user=1&versao=%202.3&phone=C&timer=1",
    "/loteca.php?PegarLoterica=x%3B100&versao=%202.3&phone=C&user=1&timer=1",
    "/loteca.php?PegarLoterica=x%3B500&versao=%202.3&phone=C&user=1&timer=1",
    "/controle.php?rankings=user=1&nomeapp=ravelta_app&versao=%202.3&phone=C&timer=1",
    "/controle.php?rankings2=user=1&nomeapp=ravelta_app&versao=%202.3&phone=C&timer=1",
};

// The answers of a store, as the server's own load reads it (a journal left
// behind is rolled back by it); nothing when there is no store.
std::optional<std::vector<std::string>> respostas(const std::string& banco)
{
    if (!fs::exists(banco))
        return std::nullopt;
    {
        servidor::Banco b(banco, servidor::Banco::Modo::escrita);
        servidor::Instrucao st = b.preparar("PRAGMA integrity_check");
        EXPECT_TRUE(st.passo() && st.texto(0) == "ok") << banco;
    }
    const auto acervo = servidor::carregarDoArquivo(banco);
    std::vector<std::string> v;
    for (const std::string& alvo : alvos)
        v.push_back(servidor::atender(*acervo, alvo).corpo);
    return v;
}

void limparAo(const std::string& caminho)
{
    for (const char* resto : {"", "-journal", "-wal", "-shm"})
        fs::remove(caminho + resto);
}

struct Comando final {
    const char* nome;
    std::vector<std::string> argumentos;  // {F} the store, {A} the file, {D} the copy's destination
    std::string arquivo;
    bool semBanco = false;   // the store is not there first: the command makes it
    bool naCopia = false;    // what changes is {D}, a copy of the store from before
};

const std::string cabecalhoBoloes = "codigo_loterica;codigo_bolao;preco_cota;cotas;cotas_disponiveis;j1;j2;j3;j4;j5;"
                                    "j6;j7;j8;j9;j10;j11;j12;j13;j14\n";

const Comando comandos[] = {
    {"concurso abrir", {"concurso", "abrir", "--banco", "{F}", "8", "{A}"}, teste::jogosCsv("8 ")},
    {"concurso abrir, banco novo", {"concurso", "abrir", "--banco", "{F}", "1", "{A}"}, teste::jogosCsv("1 "), true},
    {"concurso percentuais", {"concurso", "percentuais", "--banco", "{F}", "{A}"}, "ordem;pct1;pctx;pct2\n1;60;20;20\n"},
    {"concurso resultado", {"concurso", "resultado", "--banco", "{F}", "6", "2X-11111111111"}, ""},
    {"lotericas importar", {"lotericas", "importar", "--banco", "{F}", "{A}"},
     "codigo;nome;endereco;cidade;uf;telefone\n500;Lotérica Nova;Rua E;Olinda;PE;\n100;Lotérica Cem Mil;Rua A;Recife;PE;\n"},
    {"lotericas remover", {"lotericas", "remover", "--banco", "{F}", "--com-boloes", "100"}, ""},
    {"boloes retirar", {"boloes", "retirar", "--banco", "{F}", "100"}, ""},
    {"importar --substituir", {"importar", "--substituir", "--banco", "{F}", "{A}"},
     cabecalhoBoloes + "100;A2;12;10;5;1;1;1;1;1;1;1;1;1;1;1;1;1;1\n300;C1;15;10;4;1X2;1;1;1;1;1;1;1;1;1;1;1;1;1\n"},
    {"copiar", {"copiar", "--banco", "{F}", "{D}"}, "", false, true},
};

std::vector<std::string> trocados(const Comando& c, const std::string& banco, const std::string& arquivo,
                                  const std::string& destino)
{
    std::vector<std::string> v;
    for (std::string a : c.argumentos)
        v.push_back(a == "{F}" ? banco : a == "{A}" ? arquivo : a == "{D}" ? destino : a);
    return v;
}

void matarEmCadaGravacao(bool wal)
{
    const teste::PastaDeTeste pasta(wal ? "morto-wal" : "morto");
    const std::string limpo = teste::montarTemporada(pasta.caminho().string());
    // A copy made before this season's last pools, for the copy to replace.
    const std::string velho = pasta / "velho.db";
    fs::copy_file(limpo, velho);
    servidor::Banco(velho, servidor::Banco::Modo::escrita).executar("DELETE FROM bolao WHERE concurso = 7");
    if (wal)
        servidor::Banco(limpo, servidor::Banco::Modo::escrita).executar("PRAGMA journal_mode = WAL");
    const std::string arquivo = pasta / "entrada.csv";
    const std::string banco = pasta / "caso.db";
    const std::string destino = pasta / "destino.db";

    for (const Comando& c : comandos) {
        SCOPED_TRACE(c.nome);
        teste::gravarArquivo(arquivo, c.arquivo);
        const auto preparar = [&] {
            limparAo(banco);
            limparAo(destino);
            if (!c.semBanco)
                fs::copy_file(limpo, banco);
            fs::copy_file(velho, destino);
        };
        const std::string& mudado = c.naCopia ? destino : banco;
        // The two states it may leave: before it, and after it, run whole.
        preparar();
        const auto antes = respostas(mudado);
        const teste::Saida feito = teste::rodar(trocados(c, banco, arquivo, destino));
        ASSERT_EQ(feito.codigo, 0) << feito.erros;
        const auto depois = respostas(mudado);
        ASSERT_NE(antes, depois) << "the command changes nothing: the case shows nothing";

        int mortes = 0;
        for (long n = 1;; ++n) {
            SCOPED_TRACE("morto na gravação " + std::to_string(n));
            preparar();
            std::vector<std::string> args = trocados(c, banco, arquivo, destino);
            args.insert(args.begin(), std::to_string(n));
            teste::Processo p(teste::Processo::Opcoes{.argumentos = args, .executavel = MORRER_AO_GRAVAR});
            const auto fim = p.esperarFim(60s);
            ASSERT_TRUE(fim.has_value());
            if (*fim != 128 + SIGKILL) {
                ASSERT_EQ(*fim, 0) << p.erros();
                break;
            }
            ++mortes;
            const auto agora = respostas(mudado);
            ASSERT_TRUE(agora == antes || agora == depois) << "a state that is neither the one before nor the one after";
            // The next run works, and ends where the whole run ends.
            if (agora == antes) {
                const teste::Saida de_novo = teste::rodar(trocados(c, banco, arquivo, destino));
                EXPECT_EQ(de_novo.codigo, 0) << de_novo.erros;
                EXPECT_EQ(respostas(mudado), depois);
            }
        }
        std::printf("%s (%s): morto em %d gravações, em cada uma o banco inteiro\n", c.nome, wal ? "WAL" : "diário",
                    mortes);
        EXPECT_GT(mortes, 1);
    }
}

// Two suites, so that ctest runs them side by side.
TEST(ProcessoMorto, EmCadaGravacaoNadaSePerdeENadaTrava)
{
    matarEmCadaGravacao(false);
}

TEST(ProcessoMortoWal, EmCadaGravacaoNadaSePerdeENadaTrava)
{
    matarEmCadaGravacao(true);
}

}  // namespace
