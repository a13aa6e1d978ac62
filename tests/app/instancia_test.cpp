#include "app/instancia_unica.h"
#include "tests/common/ambiente.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Found by GoogleTest beside the type, outside the unnamed namespace.
void PrintTo(InstanciaUnica::Situacao s, std::ostream* os)
{
    using enum InstanciaUnica::Situacao;
    *os << (s == Livre ? "Livre" : s == OutraEmExecucao ? "OutraEmExecucao" : "Recusada");
}

namespace {

using Situacao = InstanciaUnica::Situacao;

InstanciaPorTrava::Pasta confiavel(const QTemporaryDir& pasta)
{
    return {pasta.path(), false};
}

TEST(InstanciaUnica, SecondHolderIsRefusedUntilTheFirstEnds)
{
    for (const bool privada : {false, true}) {
        SCOPED_TRACE(privada ? "private folder" : "trusted folder");
        QTemporaryDir base;
        const InstanciaPorTrava::Pasta pasta{privada ? base.filePath(u"quinvara-0"_s) : base.path(), privada};
        auto primeira = std::make_unique<InstanciaPorTrava>(pasta);
        EXPECT_EQ(primeira->verificar(), Situacao::Livre);
        EXPECT_EQ(primeira->verificar(), Situacao::Livre) << "asking again must not refuse itself";
        InstanciaPorTrava segunda(pasta);
        EXPECT_EQ(segunda.verificar(), Situacao::OutraEmExecucao);
        EXPECT_TRUE(segunda.motivo().isEmpty());
        primeira.reset();
        InstanciaPorTrava terceira(pasta);
        EXPECT_EQ(terceira.verificar(), Situacao::Livre);
    }
}

TEST(InstanciaUnica, KilledHolderNeverBlocksTheNextStart)
{
    QTemporaryDir pasta;
    int canal[2];
    ASSERT_EQ(pipe(canal), 0);
    const pid_t filho = fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        InstanciaPorTrava trava(confiavel(pasta));
        const char pronto = trava.verificar() == Situacao::Livre ? 's' : 'n';
        (void)!write(canal[1], &pronto, 1);
        pause();
        _exit(0);
    }
    char pronto = 0;
    ASSERT_EQ(read(canal[0], &pronto, 1), 1);
    ASSERT_EQ(pronto, 's');
    {
        InstanciaPorTrava enquantoVivo(confiavel(pasta));
        EXPECT_EQ(enquantoVivo.verificar(), Situacao::OutraEmExecucao);
    }
    kill(filho, SIGKILL);
    waitpid(filho, nullptr, 0);
    InstanciaPorTrava depois(confiavel(pasta));
    EXPECT_EQ(depois.verificar(), Situacao::Livre);
    close(canal[0]);
    close(canal[1]);
}

// The private folder, as another user or a mistake may have left it. The
// tests run as root, so "another user" is a folder handed to another uid.
TEST(InstanciaUnica, PrivateFolderIsUsedOnlyWhenItIsTheUsersAlone)
{
    struct Caso {
        const char* nome;
        std::function<void(const QString& pasta, const QString& fora)> preparar;
        QString razao;  // empty: the folder is used
    };
    const auto criar = [](const QString& p, mode_t modo) {
        ASSERT_EQ(::mkdir(QFile::encodeName(p).constData(), 0700), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), modo), 0);
    };
    const Caso casos[] = {
        {"missing: made 0700", [](const QString&, const QString&) {}, {}},
        {"already there, 0700", [&](const QString& p, const QString&) { criar(p, 0700); }, {}},
        {"already there, 0755", [&](const QString& p, const QString&) { criar(p, 0755); }, {}},
        {"owned by another user",
         [&](const QString& p, const QString&) {
             criar(p, 0700);
             ASSERT_EQ(::chown(QFile::encodeName(p).constData(), 4242, 4242), 0);
         },
         u"pertence a outro usuário"_s},
        {"a link to a folder of the user's",
         [&](const QString& p, const QString& fora) {
             criar(fora, 0700);
             ASSERT_TRUE(QFile::link(fora, p));
         },
         u"é um link simbólico"_s},
        {"a dangling link", [](const QString& p, const QString& fora) { ASSERT_TRUE(QFile::link(fora, p)); },
         u"é um link simbólico"_s},
        {"a file",
         [](const QString& p, const QString&) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         u"não é uma pasta"_s},
        {"writable by its group", [&](const QString& p, const QString&) { criar(p, 0770); },
         u"pode ser alterada por outros usuários"_s},
        {"writable by all, sticky", [&](const QString& p, const QString&) { criar(p, 01777); },
         u"pode ser alterada por outros usuários"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir base;
        const QString pasta = base.filePath(u"quinvara-0"_s);
        const QString fora = base.filePath(u"outra"_s);
        c.preparar(pasta, fora);
        const bool foraExistia = QFileInfo::exists(fora);

        InstanciaPorTrava trava({pasta, true});
        const Situacao situacao = trava.verificar();
        if (c.razao.isEmpty()) {
            EXPECT_EQ(situacao, Situacao::Livre);
            struct stat visto {};
            ASSERT_EQ(::lstat(QFile::encodeName(pasta).constData(), &visto), 0);
            EXPECT_TRUE(S_ISDIR(visto.st_mode));
            EXPECT_EQ(visto.st_uid, ::geteuid());
            EXPECT_EQ(visto.st_mode & 022, 0u);
            EXPECT_TRUE(QFileInfo::exists(pasta + u"/quinvara.lock"_s));
            continue;
        }
        EXPECT_EQ(situacao, Situacao::Recusada);
        EXPECT_TRUE(trava.motivo().contains(pasta + u' ' + c.razao)) << trava.motivo().toStdString();
        EXPECT_FALSE(QFileInfo::exists(pasta + u"/quinvara.lock"_s)) << "a lock was made in a folder refused";
        EXPECT_FALSE(QFileInfo::exists(fora + u"/quinvara.lock"_s)) << "a lock was made through the link";
        EXPECT_EQ(QFileInfo::exists(fora), foraExistia) << "the link's target was created";
    }
}

TEST(InstanciaUnica, RefusalSaysWhatAndWhatToDo)
{
    QTemporaryDir base;
    const QString pasta = base.filePath(u"quinvara-0"_s);
    ASSERT_TRUE(QFile::link(base.filePath(u"nada"_s), pasta));
    InstanciaPorTrava trava({pasta, true});
    ASSERT_EQ(trava.verificar(), Situacao::Recusada);
    EXPECT_EQ(trava.motivo(), u"quinvara: o programa não foi iniciado: a pasta "_s + pasta
                                  + u" é um link simbólico. Ela guarda a trava que impede abrir o programa duas "
                                    "vezes e precisa ser uma pasta só sua; remova-a ou defina XDG_RUNTIME_DIR."_s);

    InstanciaPorTrava semPai({base.filePath(u"nao-existe/quinvara-0"_s), true});
    ASSERT_EQ(semPai.verificar(), Situacao::Recusada);
    EXPECT_TRUE(semPai.motivo().contains(u"não pôde ser criada ("_s + QString::fromLocal8Bit(std::strerror(ENOENT)) + u')'))
        << semPai.motivo().toStdString();
}

TEST(InstanciaUnica, DefaultPlaceIsTheRuntimeFolderElseAPrivateOne)
{
    QTemporaryDir xdg;
    QTemporaryDir temporaria;
    const QString privada = temporaria.path() + u"/quinvara-"_s + QString::number(::getuid());
    struct Caso {
        const char* nome;
        std::optional<QByteArray> xdg;
        InstanciaPorTrava::Pasta esperada;
    };
    const Caso casos[] = {
        {"XDG_RUNTIME_DIR set", QFile::encodeName(xdg.path()), {xdg.path(), false}},
        {"XDG_RUNTIME_DIR unset", std::nullopt, {privada, true}},
        {"XDG_RUNTIME_DIR empty", QByteArray(), {privada, true}},
        {"XDG_RUNTIME_DIR missing", QFile::encodeName(xdg.filePath(u"nao-existe"_s)), {privada, true}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Ambiente ambiente;
        ambiente.definir("XDG_RUNTIME_DIR", c.xdg);
        ambiente.definir("TMPDIR", QFile::encodeName(temporaria.path()));
        const InstanciaPorTrava::Pasta pasta = InstanciaPorTrava::pastaPadrao();
        EXPECT_EQ(pasta.caminho, c.esperada.caminho);
        EXPECT_EQ(pasta.privada, c.esperada.privada);
    }
}

}  // namespace
