// The real program started again where XDG_RUNTIME_DIR is unset (after su,
// runuser, over ssh): it ends at once without a word, its lock found in its
// own private folder, and Qt makes no runtime folder of its own.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

TEST(PastaDeExecucao, SemXdgRuntimeDirASegundaPartidaNadaDiz)
{
    QTemporaryDir programa;
    QTemporaryDir temporaria;
    const QString executavel = programa.filePath(u"quinvara"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(EXECUTAVEL_QUINVARA), executavel));
    // Its transport module, where it looks for it beside its executable.
    const QString modulo = u"lib/quinvara/quinvara-curl.so"_s;
    ASSERT_TRUE(QDir(programa.path()).mkpath(u"lib/quinvara"_s));
    ASSERT_TRUE(
        QFile::copy(QFileInfo(QStringLiteral(EXECUTAVEL_QUINVARA)).dir().filePath(modulo), programa.filePath(modulo)));
    // The first instance: its lock, held, in the user's private folder.
    const QString pasta = temporaria.path() + u"/quinvara-"_s + QString::number(::getuid());
    ASSERT_EQ(::mkdir(QFile::encodeName(pasta).constData(), 0700), 0);
    const int trava = ::open(QFile::encodeName(pasta + u"/quinvara.lock"_s).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(trava, 0);
    ASSERT_EQ(::flock(trava, LOCK_EX | LOCK_NB), 0);

    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.remove(u"XDG_RUNTIME_DIR"_s);
    ambiente.insert(u"TMPDIR"_s, temporaria.path());
    ambiente.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QProcess processo;
    processo.setProcessEnvironment(ambiente);
    processo.start(executavel, {});
    ASSERT_TRUE(processo.waitForStarted());
    // Gone on, it would sit in a message box or in its window.
    if (!processo.waitForFinished(20000)) {
        processo.kill();
        processo.waitForFinished();
        FAIL() << "the second start did not end: it did not find the first one's lock";
    }
    ::close(trava);
    EXPECT_EQ(processo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(processo.exitCode(), 0);
    EXPECT_EQ(processo.readAllStandardError().toStdString(), "") << "a second start must be silent";
    EXPECT_EQ(processo.readAllStandardOutput().toStdString(), "");
    const QStringList feitas = QDir(temporaria.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(feitas, QStringList{u"quinvara-"_s + QString::number(::getuid())})
        << "no other runtime folder may be made";
}

}  // namespace
