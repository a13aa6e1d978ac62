// Each of the season's commands killed with SIGKILL between any two of its
// writes to disk: the store is whole, holds the state from before the
// command or the one after it, and the next run of the command works.

#include "server/acervo/banco.h"
#include "server/acervo/esquema.h"
#include "server/acervo/recarga.h"
#include "server/protocolo/atender.h"
#include "tests/server/apoio_banco.h"
#include "tests/server/processo.h"
#include "tests/server/temporada_apoio.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>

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
    bool semBanco = false;  // the store is not there first: the command makes it
    bool naCopia = false;   // what changes is {D}, a copy of the store from before
    int versao = 0;         // the store taken back to this version of the schema first
};

const std::string cabecalhoBoloes = "codigo_loterica;codigo_bolao;preco_cota;cotas;cotas_disponiveis;j1;j2;j3;j4;j5;"
                                    "j6;j7;j8;j9;j10;j11;j12;j13;j14\n";

// Pools enough for the import to write most of them without the index on
// the codes, one of them replacing a pool already there.
std::string muitosBoloes()
{
    std::string t = cabecalhoBoloes + "100;A1;11;10;4;1;X;2;1;1;1;1;1;1;1;1;1;1;1\n";
    for (int i = 0; i < 700; ++i)
        t += std::to_string(100 * (1 + i % 4)) + ";M" + std::to_string(i) + ";" + std::to_string(5 + i % 7)
             + ";10;3;1;X;2;1X;12;X2;1X2;1;1;1;1;1;1;" + "12X"[i % 3] + "\n";
    return t;
}

const std::string poucosBoloes = cabecalhoBoloes + "100;A2;12;10;5;1;1;1;1;1;1;1;1;1;1;1;1;1;1\n";

const Comando comandos[] = {
    {"concurso abrir", {"concurso", "abrir", "--banco", "{F}", "8", "{A}"}, teste::jogosCsv("8 ")},
    {"concurso abrir, banco novo", {"concurso", "abrir", "--banco", "{F}", "1", "{A}"}, teste::jogosCsv("1 "), true},
    {"concurso percentuais",
     {"concurso", "percentuais", "--banco", "{F}", "{A}"},
     "ordem;pct1;pctx;pct2\n1;60;20;20\n"},
    {"concurso resultado", {"concurso", "resultado", "--banco", "{F}", "6", "2X-11111111111"}, ""},
    {"lotericas importar",
     {"lotericas", "importar", "--banco", "{F}", "{A}"},
     "codigo;nome;endereco;cidade;uf;telefone\n500;Lotérica Nova;Rua E;Olinda;PE;\n100;Lotérica Cem Mil;Rua "
     "A;Recife;PE;\n"},
    {"lotericas remover", {"lotericas", "remover", "--banco", "{F}", "--com-boloes", "100"}, ""},
    {"boloes retirar", {"boloes", "retirar", "--banco", "{F}", "100"}, ""},
    {"importar --substituir",
     {"importar", "--substituir", "--banco", "{F}", "{A}"},
     cabecalhoBoloes + "100;A2;12;10;5;1;1;1;1;1;1;1;1;1;1;1;1;1;1\n300;C1;15;10;4;1X2;1;1;1;1;1;1;1;1;1;1;1;1;1\n"},
    {"copiar", {"copiar", "--banco", "{F}", "{D}"}, "", false, true},
    {"importar de muitos bolões", {"importar", "--banco", "{F}", "{A}"}, muitosBoloes()},
    {"importar num banco da versão 3", {"importar", "--banco", "{F}", "{A}"}, poucosBoloes, false, false, 3},
    {"importar num banco da versão 2", {"importar", "--banco", "{F}", "{A}"}, poucosBoloes, false, false, 2},
    {"percentuais num banco da versão 2",
     {"concurso", "percentuais", "--banco", "{F}", "{A}"},
     "ordem;pct1;pctx;pct2\n1;60;20;20\n",
     false,
     false,
     2},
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
    // The same store as older versions of the program left it.
    const std::string versao3 = pasta / "versao3.db", versao2 = pasta / "versao2.db";
    fs::copy_file(limpo, versao3);
    teste::voltarParaVersao3(versao3);
    fs::copy_file(limpo, versao2);
    teste::voltarParaVersao2(versao2);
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
                fs::copy_file(c.versao == 3 ? versao3 : c.versao == 2 ? versao2 : limpo, banco);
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
            ASSERT_TRUE(agora == antes || agora == depois)
                << "a state that is neither the one before nor the one after";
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

// The upgrade of a store larger than SQLite's page cache writes pages out
// long before it commits, and sorts the index through files of its own:
// killed at writes spread over the whole of it, and at each of its last
// ones, the store is the old one or the new one, whole, and the next run works.
TEST(ProcessoMortoNaAtualizacao, BancoMaiorQueOCacheNadaSePerde)
{
    const teste::PastaDeTeste pasta("morto-atualizacao");
    const std::string velho = pasta / "versao3.db";
    teste::gerarBanco(velho, servidor::TamanhoDemo{});
    teste::voltarParaVersao3(velho);
    const std::string arquivo = pasta / "entrada.csv";
    teste::gravarArquivo(arquivo, teste::csvDeBoloes(velho, 2));
    const std::string banco = pasta / "caso.db";
    const auto argumentos = [&](long n) {
        return std::vector<std::string>{std::to_string(n), "importar", "--banco", banco, arquivo};
    };
    const auto rodarAte = [&](long n) {
        limparAo(banco);
        fs::copy_file(velho, banco);
        teste::Processo p(teste::Processo::Opcoes{.argumentos = argumentos(n), .executavel = MORRER_AO_GRAVAR});
        const auto fim = p.esperarFim(120s);
        EXPECT_TRUE(fim.has_value());
        return std::make_pair(fim.value_or(-1), p.erros());
    };
    const auto antes = respostas(velho);
    const auto [codigo, erros] = rodarAte(0);
    ASSERT_EQ(codigo, 0) << erros;
    const auto depois = respostas(banco);
    ASSERT_NE(antes, depois);
    const std::string rotulo = "gravações: ";
    const auto contagem = erros.rfind(rotulo);
    ASSERT_NE(contagem, std::string::npos) << erros;
    const long gravacoes = std::stol(erros.substr(contagem + rotulo.size()));
    ASSERT_GT(gravacoes, 200) << "the upgrade fits in the cache: the case shows nothing";

    std::vector<long> pontos;
    for (long k = 1; k <= 24; ++k)
        pontos.push_back(gravacoes * k / 25);
    for (long n = gravacoes - 3; n <= gravacoes; ++n)
        pontos.push_back(n);
    std::map<std::int64_t, int> versoes;  // after each kill
    for (const long n : pontos) {
        SCOPED_TRACE("morto na gravação " + std::to_string(n) + " de " + std::to_string(gravacoes));
        const auto [fim, motivo] = rodarAte(n);
        ASSERT_EQ(fim, 128 + SIGKILL) << motivo;
        const auto agora = respostas(banco);
        ASSERT_TRUE(agora == antes || agora == depois) << "a state that is neither the one before nor the one after";
        ++versoes[teste::versaoDoBanco(banco)];
        const teste::Saida de_novo = teste::rodar({"importar", "--banco", banco, arquivo});
        EXPECT_EQ(de_novo.codigo, 0) << de_novo.erros;
        EXPECT_EQ(respostas(banco), depois);
        EXPECT_EQ(teste::versaoDoBanco(banco), servidor::versaoEsquema);
    }
    // Killed both within the upgrade and past it, in the import that follows.
    EXPECT_GT(versoes[3], 0);
    EXPECT_GT(versoes[servidor::versaoEsquema], 0);
    std::printf("atualização de %lld bolões: %ld gravações, morto em %zu delas, %d na atualização\n",
                static_cast<long long>(teste::contarBoloes(velho)), gravacoes, pontos.size(), versoes[3]);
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
