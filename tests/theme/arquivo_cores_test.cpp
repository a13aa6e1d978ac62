#include "apoio_tema.h"
#include "theme/arquivo_cores.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <linux/capability.h>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(RegistroCores, SerializaPeloFormatoDoArquivo)
{
    struct Caso {
        const char* nome;
        RegistroCores registro;
        QByteArray esperado;
    };
    const Caso casos[] = {
        {"padrao", {{0x00FF0000, 0x0000FFFF, 0x000000FF, 0x00FFFFFF, 0}, 0, 0}, registroPadrao},
        {"campos distintos",
         {{0x00030201, 0x00060504, 0x00090807, 0x000C0B0A, 0x000F0E0D}, 1, 1},
         bytes({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0, 13, 14, 15, 0, 1, 0, 1, 0})},
        {"valores negativos",
         {{-1, 0x12345678, 0, 0, 0}, -2, 0x0102},
         bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFF, 2, 1})},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(serializarRegistro(c.registro).toHex(' '), c.esperado.toHex(' '));
        EXPECT_EQ(desserializarRegistro(c.esperado), c.registro);
    }
}

TEST(RegistroCores, EntradaCurtaLeZerosEBytesAlemDe23SaoIgnorados)
{
    struct Caso {
        const char* nome;
        QByteArray entrada;
        RegistroCores esperado;
    };
    const Caso casos[] = {
        {"vazio", {}, {}},
        {"sete bytes", bytes({0x00, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x00}), {{0x00FF0000, 0x0000FFFF, 0, 0, 0}, 0, 0}},
        {"23 bytes",
         registroPadrao.left(22) + bytes({0x01}),
         {{0x00FF0000, 0x0000FFFF, 0x000000FF, 0x00FFFFFF, 0}, 0, 1}},
        {"30 bytes",
         registroPadrao + bytes({9, 9, 9, 9, 9, 9}),
         {{0x00FF0000, 0x0000FFFF, 0x000000FF, 0x00FFFFFF, 0}, 0, 0}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(desserializarRegistro(c.entrada), c.esperado);
    }
}

TEST(ArquivoCores, CaminhoAcrescentaBarraENomeSemOlharOFimDaPasta)
{
    EXPECT_EQ(caminhoCores(QStringLiteral("/opt/quinvara"), QString()), QStringLiteral("/opt/quinvara/cores.bin"));
    EXPECT_EQ(caminhoCores(QStringLiteral("/opt/quinvara/"), QString()), QStringLiteral("/opt/quinvara//cores.bin"));
}

// Runs `acao` on a thread of its own that has given up every capability, so
// that file modes hold for it as they do for a player, root included (a
// thread's capabilities are its own).
template <typename Acao> auto semPrivilegios(Acao acao)
{
    std::optional<decltype(acao())> resultado;
    std::thread([&] {
        __user_cap_header_struct cabecalho{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct nenhuma[_LINUX_CAPABILITY_U32S_3]{};
        if (::syscall(SYS_capset, &cabecalho, nenhuma) == 0)
            resultado = acao();
    }).join();
    return resultado;
}

// A player who may not both write in and enter the executable's folder cannot
// make cores.bin there: the theme goes to the player's own folder, where a save
// then works. Where the player may, it stays beside the executable.
TEST(ArquivoCores, PastaDoExecutavelPelosDireitosDoJogador)
{
    struct Caso {
        const char* nome;
        mode_t modo;
        bool aoLado;
    };
    const Caso casos[] = {
        {"ler, gravar e entrar", 0700, true},      {"gravar e entrar, sem ler", 0300, true},
        {"ler e gravar, sem entrar", 0600, false}, {"só gravar, sem entrar", 0200, false},
        {"ler e entrar, sem gravar", 0500, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir casa;
        QTemporaryDir programa;
        const QString doJogador = casa.filePath(QStringLiteral(".config/quinvara"));
        const QByteArray nomePrograma = QFile::encodeName(programa.path());
        ASSERT_EQ(::chmod(nomePrograma.constData(), c.modo), 0);
        struct Escolha {
            QString caminho;
            bool gravou;
        };
        const auto escolha = semPrivilegios([&] {
            const QString caminho = caminhoCores(programa.path(), doJogador);
            return Escolha{caminho, !gravarArquivoCores(caminho, RegistroCores{}).has_value()};
        });
        ::chmod(nomePrograma.constData(), 0700);
        ASSERT_TRUE(escolha.has_value()) << "the capabilities could not be given up";

        EXPECT_EQ(escolha->caminho, (c.aoLado ? programa.path() : doJogador) + QStringLiteral("/cores.bin"));
        EXPECT_TRUE(escolha->gravou) << "the theme cannot be saved where it was put";
        EXPECT_EQ(QFileInfo::exists(doJogador), !c.aoLado);
    }
}

class ArquivoCoresNoDisco : public ::testing::Test {
protected:
    QTemporaryDir pasta;
    QString caminho = caminhoCores(pasta.path(), QString());
};

TEST_F(ArquivoCoresNoDisco, LeituraPorConteudo)
{
    struct Caso {
        const char* nome;
        bool existe;
        QByteArray conteudo;
        RegistroCores esperado;
    };
    const Caso casos[] = {
        {"ausente: criado vazio", false, {}, {}},
        {"vazio", true, {}, {}},
        {"padrao", true, registroPadrao, desserializarRegistro(registroPadrao)},
        {"sete bytes", true, registroPadrao.left(7), {{0x00FF0000, 0x0000FFFF, 0, 0, 0}, 0, 0}},
        {"30 bytes", true, registroPadrao + bytes({1, 2, 3, 4, 5, 6}), desserializarRegistro(registroPadrao)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QFile::remove(caminho);
        if (c.existe)
            escreverArquivo(caminho, c.conteudo);
        RegistroCores registro{{7, 7, 7, 7, 7}, 7, 7};
        EXPECT_FALSE(lerArquivoCores(caminho, registro).has_value());
        EXPECT_EQ(registro, c.esperado);
        ASSERT_TRUE(QFileInfo::exists(caminho));
        EXPECT_EQ(lerArquivo(caminho), c.conteudo);  // reading never changes the file
    }
}

TEST_F(ArquivoCoresNoDisco, GravacaoEscreveOs24BytesSemEncurtar)
{
    const RegistroCores registro{{0x00112233, 0x00445566, 0x00778899, 0x00AABBCC, 0x00DDEEFF}, 1, 1};
    const QByteArray gravado = serializarRegistro(registro);
    struct Caso {
        const char* nome;
        bool existe;
        QByteArray antes;
        QByteArray depois;
    };
    const Caso casos[] = {
        {"ausente", false, {}, gravado},
        {"vazio", true, {}, gravado},
        {"sete bytes", true, bytes({9, 9, 9, 9, 9, 9, 9}), gravado},
        {"30 bytes", true, registroPadrao + bytes({1, 2, 3, 4, 5, 6}), gravado + bytes({1, 2, 3, 4, 5, 6})},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QFile::remove(caminho);
        if (c.existe)
            escreverArquivo(caminho, c.antes);
        EXPECT_FALSE(gravarArquivoCores(caminho, registro).has_value());
        EXPECT_EQ(lerArquivo(caminho).toHex(' '), c.depois.toHex(' '));
    }
}

// Failures that hold for root too: the tests run as root.
TEST_F(ArquivoCoresNoDisco, FalhasDevolvemCodigoETextoDoSistema)
{
    struct Caso {
        const char* nome;
        QString caminho;
        int codigoLeitura;  // 0: the read succeeds
        int codigoGravacao;
        rlim_t limite = RLIM_INFINITY;  // how far a file may grow while saving
    };
    ASSERT_TRUE(QDir(pasta.path()).mkpath(QStringLiteral("dir/cores.bin")));
    escreverArquivo(pasta.filePath(QStringLiteral("arquivo")), bytes({1}));
    const Caso casos[] = {
        {"uma pasta no lugar do arquivo", pasta.filePath(QStringLiteral("dir/cores.bin")), EISDIR, EISDIR},
        {"um arquivo no lugar da pasta", pasta.filePath(QStringLiteral("arquivo/cores.bin")), ENOTDIR, ENOTDIR},
        {"disco cheio", QStringLiteral("/dev/full"), 0, ENOSPC},
        {"escrita curta: 10 dos 24 bytes", caminho, 0, ENOSPC, 10},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const RegistroCores original{{1, 2, 3, 4, 5}, 1, 0};
        RegistroCores registro = original;
        const auto leitura = lerArquivoCores(c.caminho, registro);
        if (c.codigoLeitura == 0) {
            EXPECT_FALSE(leitura.has_value());
        } else {
            ASSERT_TRUE(leitura.has_value());
            EXPECT_EQ(leitura->codigo, c.codigoLeitura);
            EXPECT_EQ(leitura->descricao, QString::fromLocal8Bit(std::strerror(c.codigoLeitura)));
            EXPECT_EQ(registro, original);
        }

        std::optional<FalhaArquivo> gravacao;
        {
            const LimiteDeArquivo limite(c.limite);
            ASSERT_TRUE(limite.ok());
            gravacao = gravarArquivoCores(c.caminho, original);
        }
        ASSERT_TRUE(gravacao.has_value()) << "reported as saved";
        EXPECT_EQ(gravacao->codigo, c.codigoGravacao);
        EXPECT_EQ(gravacao->descricao, QString::fromLocal8Bit(std::strerror(c.codigoGravacao)));
    }
}

// A save cut short by the device leaves the previous theme whole: never the
// first bytes of the new record over the rest of the old one (an empty file
// would otherwise read as black text on black).
TEST_F(ArquivoCoresNoDisco, EscritaCurtaDeixaOArquivoComoEstava)
{
    struct Caso {
        const char* nome;
        QByteArray antes;
        rlim_t limite;
    };
    const Caso casos[] = {
        {"vazio, 10 dos 24 bytes", {}, 10},
        {"sete bytes, 10 dos 24", bytes({9, 9, 9, 9, 9, 9, 9}), 10},
        {"o registro padrão, 1 dos 24", registroPadrao, 1},
        {"o registro padrão, 23 dos 24", registroPadrao, 23},
        {"30 bytes, 12 dos 24", registroPadrao + bytes({1, 2, 3, 4, 5, 6}), 12},
    };
    const RegistroCores novo{{0x111111, 0x222222, 0x333333, 0x444444, 0x555555}, 1, 1};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QFile::remove(caminho);
        escreverArquivo(caminho, c.antes);
        std::optional<FalhaArquivo> gravacao;
        {
            const LimiteDeArquivo limite(c.limite);
            ASSERT_TRUE(limite.ok());
            gravacao = gravarArquivoCores(caminho, novo);
        }
        ASSERT_TRUE(gravacao.has_value()) << "reported as saved";
        EXPECT_EQ(gravacao->codigo, ENOSPC);
        EXPECT_EQ(lerArquivo(caminho).toHex(' '), c.antes.toHex(' ')) << "the file holds part of the failed save";
    }
}

// A link named cores.bin is not the program's file: neither the load nor a
// save goes through it, and the link and what it names stay as they were.
TEST_F(ArquivoCoresNoDisco, LinkNaoEhLidoNemGravadoNemSeguido)
{
    const QByteArray outro = QByteArray("um texto de outro programa, que o tema nao pode tocar\n");
    struct Caso {
        const char* nome;
        QString alvo;
        bool alvoExiste;
    };
    const Caso casos[] = {
        {"para um arquivo", pasta.filePath(QStringLiteral("outro.txt")), true},
        {"pendente", pasta.filePath(QStringLiteral("nao-existe")), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QFile::remove(caminho);
        QFile::remove(c.alvo);
        if (c.alvoExiste)
            escreverArquivo(c.alvo, outro);
        ASSERT_TRUE(QFile::link(c.alvo, caminho));

        const RegistroCores original{{1, 2, 3, 4, 5}, 1, 0};
        RegistroCores registro = original;
        const auto leitura = lerArquivoCores(caminho, registro);
        ASSERT_TRUE(leitura.has_value()) << "the load read through the link";
        EXPECT_EQ(leitura->codigo, ELOOP);
        EXPECT_EQ(registro, original);

        const auto gravacao = gravarArquivoCores(caminho, original);
        ASSERT_TRUE(gravacao.has_value()) << "the save wrote through the link";
        EXPECT_EQ(gravacao->codigo, ELOOP);
        EXPECT_EQ(gravacao->descricao, QString::fromLocal8Bit(std::strerror(ELOOP)));

        EXPECT_EQ(QFileInfo(caminho).symLinkTarget(), c.alvo);
        EXPECT_EQ(QFileInfo::exists(c.alvo), c.alvoExiste) << "the link's target was created";
        if (c.alvoExiste) {
            EXPECT_EQ(lerArquivo(c.alvo), outro);
        }
    }
}

// A kernel attribute: readable, and not writable even by root.
TEST(ArquivoCores, SoDeLeituraCarregaMasNaoGrava)
{
    const QString caminho = QStringLiteral("/sys/devices/system/cpu/possible");
    const QByteArray conteudo = lerArquivo(caminho);
    if (conteudo.isEmpty())
        GTEST_SKIP() << "no readable " << caminho.toStdString();

    RegistroCores registro{{1, 2, 3, 4, 5}, 1, 1};
    EXPECT_FALSE(lerArquivoCores(caminho, registro).has_value());
    EXPECT_EQ(registro, desserializarRegistro(conteudo));

    const auto gravacao = gravarArquivoCores(caminho, registro);
    ASSERT_TRUE(gravacao.has_value());
    EXPECT_EQ(gravacao->codigo, EACCES);
}

}  // namespace
