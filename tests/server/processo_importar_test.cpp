// An import killed at any moment: the store keeps its data whole, and the
// server starts on it, serves it and reloads it.

#include "tests/falhas/montagem_privada.h"
#include "tests/server/apoio_banco.h"
#include "tests/server/processo_caso.h"

#include <string>

namespace {

using namespace processo;
using namespace std::chrono_literals;

constexpr int boloesDoCsv = 200'000;
constexpr std::int64_t boloesDoDemo = 20'000;

// How far a running import has gone: whether its journal is there, and how
// much of the CSV it has read, as its descriptor's offset shows.
struct Andamento final {
    bool diario = false;
    // The journal holds what the store was, written out before the store
    // itself is: until then SQLite takes it for nothing to undo.
    bool diarioQuente = false;
    double lido = 0;  // 0 to 1
};

Andamento andamentoDe(pid_t pid, const std::string& banco, const std::string& csv)
{
    Andamento a;
    a.diario = fs::exists(banco + "-journal");
    if (a.diario) {
        std::ifstream diario(banco + "-journal", std::ios::binary);
        a.diarioQuente = diario.get() > 0;
    }
    const auto tamanho = double(fs::file_size(csv));
    std::error_code erro;
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& fd : fs::directory_iterator(fds, erro)) {
        if (fs::read_symlink(fd.path(), erro) != fs::path(csv))
            continue;
        std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + fd.path().filename().string());
        std::string campo;
        long long posicao = 0;
        while (info >> campo)
            if (campo == "pos:" && info >> posicao)
                a.lido = double(posicao) / tamanho;
    }
    return a;
}

// "concurso 1150: 20.000 bolões" of the server's log, after `antes`, as a count; -1 when absent.
std::int64_t boloesNoRegistro(const std::string& texto, const std::string& antes)
{
    const auto inicio = texto.find(antes + "concurso ");
    const auto doisPontos = inicio == std::string::npos ? inicio : texto.find(": ", inicio + antes.size());
    const auto fim = doisPontos == std::string::npos ? doisPontos : texto.find(" bolões", doisPontos);
    if (fim == std::string::npos)
        return -1;
    std::string digitos = texto.substr(doisPontos + 2, fim - doisPontos - 2);
    std::erase(digitos, '.');
    return digitos.empty() || digitos.find_first_not_of("0123456789") != std::string::npos ? -1 : std::stoll(digitos);
}

// Runs `importar` of the CSV into the store and kills it once `ponto` holds, `depois` later.
void matarImportar(const std::string& banco, const std::string& csv, const std::function<bool(const Andamento&)>& ponto,
                   std::chrono::milliseconds depois)
{
    teste::Processo importar(teste::Processo::Opcoes{.argumentos = {"importar", "--banco", banco, csv}});
    bool chegou = false;
    for (const auto fim = std::chrono::steady_clock::now() + 30s; !chegou && std::chrono::steady_clock::now() < fim;) {
        chegou = ponto(andamentoDe(importar.pid(), banco, csv));
        if (!chegou && importar.esperarFim(0ms))
            break;
    }
    ASSERT_TRUE(chegou) << "o importar terminou antes do ponto: " << importar.erros();
    std::this_thread::sleep_for(depois);
    importar.sinal(SIGKILL);
    ASSERT_EQ(importar.esperarFim(10s), std::optional<int>(128 + SIGKILL));
}

class ProcessoImportar : public Processo {};

TEST_F(ProcessoImportar, ImportarMortoNaoImpedeIniciarNemRecarregar)
{
    const std::string original = (pasta_ / "antes-de-importar.db").string();
    fs::copy_file(banco_, original, fs::copy_options::overwrite_existing);
    const std::string csv = (pasta_ / "muitos.csv").string();
    teste::gravarArquivo(csv, teste::csvDeBoloes(original, boloesDoCsv));
    const std::string banco = (pasta_ / "importado.db").string();
    const std::int64_t passados = teste::contarBoloes(original) - boloesDoDemo;  // of past contests

    struct Caso final {
        const char* nome;
        std::function<bool(const Andamento&)> ponto;
        std::chrono::milliseconds depois;
        bool antesDoFim;  // killed before the commit could have begun
    };
    const Caso casos[] = {
        {"o diário acaba de aparecer", [](const Andamento& a) { return a.diario; }, 0ms, true},
        {"um quarto do CSV lido", [](const Andamento& a) { return a.lido >= 0.25; }, 0ms, true},
        {"nove décimos do CSV lidos", [](const Andamento& a) { return a.lido >= 0.9; }, 0ms, true},
        {"CSV lido inteiro: a gravação final", [](const Andamento& a) { return a.lido >= 1; }, 0ms, false},
        {"a gravação final, 3 ms depois", [](const Andamento& a) { return a.lido >= 1; }, 3ms, false},
        {"a gravação final, 15 ms depois", [](const Andamento& a) { return a.lido >= 1; }, 15ms, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        fs::remove(banco + "-journal");
        fs::copy_file(original, banco, fs::copy_options::overwrite_existing);
        ASSERT_NO_FATAL_FAILURE(matarImportar(banco, csv, caso.ponto, caso.depois));
        if (caso.antesDoFim) {
            ASSERT_TRUE(fs::exists(banco + "-journal")) << "nada por desfazer: o caso não mostra nada";
        }

        teste::Processo s(teste::Processo::Opcoes{.argumentos = {"--banco", banco, "--porta", "0"}});
        ASSERT_GT(s.porta(), 0) << s.erros();
        const std::int64_t servidos = boloesNoRegistro(s.saida() + s.erros(), "");
        std::printf("morto com %s: %lld bolões servidos\n", caso.nome, static_cast<long long>(servidos));
        // All of the import or none of it.
        if (caso.antesDoFim) {
            EXPECT_EQ(servidos, boloesDoDemo) << s.saida() << s.erros();
        } else {
            EXPECT_TRUE(servidos == boloesDoDemo || servidos == boloesDoDemo + boloesDoCsv) << servidos;
        }
        // Nothing left for a reader that cannot write, either.
        EXPECT_EQ(teste::contarBoloes(banco), servidos + passados);
        {
            teste::Conexao c(s.porta());
            c.enviar(teste::pedidoGet(concurso));
            const auto r = c.receber();
            ASSERT_TRUE(r.has_value());
            EXPECT_EQ(r->corpo, esperado(concurso));
        }
        s.sinal(SIGHUP);
        ASSERT_TRUE(s.esperarErros("recarregado: ", 20s)) << s.erros();
        EXPECT_EQ(boloesNoRegistro(s.erros(), "recarregado: "), servidos) << s.erros();
        s.sinal(SIGTERM);
        EXPECT_EQ(s.esperarFim(20s), std::optional<int>(0)) << s.erros();
    }
}

// A sort too big for memory, as the index's after a large import, goes
// through SQLite's temporary files: a full disk there fails the import as a
// full disk does, naming that folder, and leaves the store as it was.
TEST_F(ProcessoImportar, DiscoCheioNosArquivosTemporariosDizOnde)
{
    MontagemPrivada montagem;
    if (!montagem.ok())
        GTEST_SKIP() << "no private mount namespace here: " << montagem.erro().toStdString();
    const std::string temporarios = (pasta_ / "temporarios").string();
    fs::create_directory(temporarios);
    ASSERT_TRUE(montagem.montarTmpfs(QString::fromStdString(temporarios), QStringLiteral("size=64k,mode=1777")))
        << montagem.erro().toStdString();
    const std::string banco = (pasta_ / "temporarios-cheios.db").string();
    fs::copy_file(banco_, banco, fs::copy_options::overwrite_existing);
    const std::string csv = (pasta_ / "muitos-temporarios.csv").string();
    teste::gravarArquivo(csv, teste::csvDeBoloes(banco, 150'000));
    const std::string antes = teste::lerArquivo(banco);

    teste::Processo cheio(teste::Processo::Opcoes{.argumentos = {"importar", "--banco", banco, csv},
                                                  .ambiente = {"SQLITE_TMPDIR=" + temporarios}});
    EXPECT_EQ(cheio.esperarFim(60s), std::optional<int>(1));
    EXPECT_EQ(cheio.erros(), "erro: " + csv + ": nada foi importado: disco cheio nos arquivos temporários em "
                                 + temporarios + ", ao gravar " + banco + " (database or disk is full)\n");
    EXPECT_FALSE(fs::exists(banco + "-journal"));
    EXPECT_TRUE(teste::lerArquivo(banco) == antes) << "the store changed";

    teste::Processo comEspaco(teste::Processo::Opcoes{.argumentos = {"importar", "--banco", banco, csv}});
    EXPECT_EQ(comEspaco.esperarFim(60s), std::optional<int>(0)) << comEspaco.erros();
    EXPECT_EQ(teste::contarBoloes(banco), teste::contarBoloes(banco_) + 150'000);
}

// Only a process that may write to the store can undo what a killed import
// left: one that may not is refused by SQLite, and says why.
TEST_F(ProcessoImportar, SemPoderGravarDizQueHaUmaGravacaoPorDesfazer)
{
    const fs::path pasta = pasta_ / "sem-gravar";
    fs::create_directories(pasta);
    const std::string banco = (pasta / "servido.db").string();
    fs::copy_file(banco_, banco, fs::copy_options::overwrite_existing);
    const std::string csv = (pasta_ / "poucos.csv").string();
    teste::gravarArquivo(csv, teste::csvDeBoloes(banco, 50'000));
    ASSERT_NO_FATAL_FAILURE(matarImportar(
        banco, csv, [](const Andamento& a) { return a.diarioQuente; }, 0ms));
    ASSERT_TRUE(fs::exists(banco + "-journal"));

    // Read-only to everyone; root ignores that, so the server runs as nobody then.
    using fs::perms;
    const perms leitura = perms::owner_read | perms::group_read | perms::others_read;
    for (const std::string& f : {banco, banco + "-journal"})
        fs::permissions(f, leitura);
    fs::permissions(pasta, leitura | perms::owner_exec | perms::group_exec | perms::others_exec);
    teste::Processo::Opcoes o{.argumentos = {"--banco", banco, "--porta", "0"}};
    if (::geteuid() == 0)
        o.usuario = 65534;
    teste::Processo s(o);
    const auto fim = s.esperarFim(30s);
    fs::permissions(pasta, perms::owner_all);
    ASSERT_TRUE(fim.has_value());
    if (*fim == 126 || *fim == 127)
        GTEST_SKIP() << "não foi possível rodar o servidor como outro usuário (" << *fim << ")";
    EXPECT_EQ(*fim, 1);
    EXPECT_NE(s.erros().find("erro: " + banco + " tem uma gravação interrompida por desfazer (" + banco
                             + "-journal), o que só quem pode gravar em " + banco + " e na sua pasta faz"),
              std::string::npos)
        << s.erros();
}

}  // namespace
