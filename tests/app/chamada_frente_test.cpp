// The socket through which a second start calls the running instance to the
// front: the user's alone, and it takes that one request and nothing else.
#include "app/chamada_frente.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Sends bytes as any local program could, and lets the running side read them.
void enviar(const QString& pasta, const QByteArray& bytes)
{
    QLocalSocket socket;
    socket.connectToServer(pasta + u"/quinvara.frente"_s);
    ASSERT_TRUE(socket.waitForConnected(1000));
    if (!bytes.isEmpty()) {
        socket.write(bytes);
        ASSERT_TRUE(socket.waitForBytesWritten(1000));
    }
    QTest::qWait(100);
    socket.disconnectFromServer();
}

TEST(ChamadaAFrente, OnlyTheOneRequestCallsAndTheSocketIsTheUsersAlone)
{
    QTemporaryDir pasta;
    // A socket left by an instance that was killed does not stop the next.
    {
        QFile restante(pasta.filePath(u"quinvara.frente"_s));
        ASSERT_TRUE(restante.open(QIODevice::WriteOnly));
    }
    int chamadas = 0;
    QObject dono;
    new ChamadaAFrente(
        pasta.path(), [&] { ++chamadas; }, &dono);

    struct stat visto {};
    ASSERT_EQ(::lstat(QFile::encodeName(pasta.filePath(u"quinvara.frente"_s)).constData(), &visto), 0);
    EXPECT_TRUE(S_ISSOCK(visto.st_mode));
    EXPECT_EQ(visto.st_mode & 077, 0u) << "others may connect";

    struct Caso {
        const char* nome;
        QByteArray bytes;
        int chamadas;
    };
    const Caso casos[] = {
        {"nothing", QByteArray(), 0},
        {"something else", "sair\n", 0},
        {"the request without its end", "frente", 0},
        {"another word as long", "fresta\n", 0},
        {"the request", "frente\n", 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        chamadas = 0;
        enviar(pasta.path(), c.bytes);
        EXPECT_EQ(chamadas, c.chamadas);
    }

    chamadas = 0;
    EXPECT_TRUE(ChamadaAFrente::chamar(pasta.path()));
    QTest::qWait(100);
    EXPECT_EQ(chamadas, 1);
}

TEST(ChamadaAFrente, NobodyListeningIsNoWait)
{
    QTemporaryDir pasta;
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_FALSE(ChamadaAFrente::chamar(pasta.path()));
    EXPECT_LT(relogio.elapsed(), 1000);
}

}  // namespace
