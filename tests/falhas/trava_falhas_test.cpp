// A single-instance lock that cannot be had safely: the program says why on
// standard error and ends before it sends anything or shows a window.
#include "tests/falhas/apoio_falhas.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray coresGravadas = QByteArray::fromHex("010203000405060007080900ffffff00000000000000000000");

TEST(TravaRecusada, DizPorQueESaiSemJanelaNemPedido)
{
    JanelaTeste t;
    t.instancia.recusa = u"quinvara: o programa não foi iniciado: motivo de teste"_s;
    escreverArquivo(caminhoCores(t), coresGravadas);
    ::testing::internal::CaptureStderr();
    const bool iniciou = t.iniciar();
    const std::string erro = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(iniciou);
    EXPECT_THAT(erro, ::testing::HasSubstr(t.instancia.recusa.toStdString() + "\n"));
    EXPECT_EQ(t.codigoEncerramento, 1);
    EXPECT_EQ(t.servidor.quantidade(), 0) << "a request went out";
    EXPECT_TRUE(t.mensageiro.mensagens.isEmpty());
    EXPECT_FALSE(t.janela->isVisible());
    EXPECT_EQ(lerArquivo(caminhoCores(t)).toHex(' '), coresGravadas.toHex(' '));
}

// The real program, without XDG_RUNTIME_DIR, where its private folder in the
// temporary folder is a link another user could have made.
TEST(TravaRecusada, OProgramaDePastaTrocadaPorLinkNaoInicia)
{
    QTemporaryDir programa;
    QTemporaryDir temporaria;
    QTemporaryDir alheia;
    const QString executavel = programa.filePath(u"quinvara"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(EXECUTAVEL_QUINVARA), executavel));
    const QString pasta = temporaria.path() + u"/quinvara-"_s + QString::number(::getuid());
    ASSERT_TRUE(QFile::link(alheia.path(), pasta));

    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.remove(u"XDG_RUNTIME_DIR"_s);
    ambiente.insert(u"TMPDIR"_s, temporaria.path());
    ambiente.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QProcess processo;
    processo.setProcessEnvironment(ambiente);
    processo.start(executavel, {});
    ASSERT_TRUE(processo.waitForStarted());
    // Went on, it would sit in a message box or in its window.
    if (!processo.waitForFinished(20000)) {
        processo.kill();
        processo.waitForFinished();
        FAIL() << "the program went on past the refused lock";
    }
    EXPECT_EQ(processo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(processo.exitCode(), 1);
    const QString erro = QString::fromUtf8(processo.readAllStandardError());
    EXPECT_TRUE(
        erro.contains(u"quinvara: o programa não foi iniciado: a pasta "_s + pasta + u" é um link simbólico."_s))
        << erro.toStdString();
    EXPECT_TRUE(QDir(alheia.path()).isEmpty()) << "something was made through the link";
}

}  // namespace
