/*
 * Starts the program's main window against a local test server and checks how a start succeeds,
 * fails or is given up, how closing is confirmed, and how the theme file is created, read and
 * rewritten. A test prepares its JanelaTeste first (the server's answer, a forced address, the
 * second-instance flag or a stored cores.bin) and only then starts it, because the start acts on
 * all of these. What follows is read from the widgets, the recorded messages and questions, the
 * requests and the exit code.
 */
#include "tests/app/janela_teste.h"

#include "common/caixa_cor.h"

#include <QCheckBox>
#include <QFile>
#include <QCloseEvent>
#include <QLabel>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(Partida, SendsTheContestRequestAndFillsTheRows)
{
    JanelaTeste t;
    // One row takes five lines: first name, its percentage, the middle percentage, second name,
    // its percentage. The blank line at the end matters: an answer with single line breaks only is
    // refused in the next test.
    ASSERT_TRUE(t.iniciar("A\r\n45\r\n30\r\nB\r\n25\r\n\r\n"));
    EXPECT_TRUE(t.mensageiro.mensagens.isEmpty());
    ASSERT_EQ(t.servidor.quantidade(), 1);
    EXPECT_EQ(t.servidor.pedidos()[0].linha, "GET /menupc&versao=%202.3&phone=C&timer=45296,52 HTTP/1.1");
    Form1& j = *t.janela;
    EXPECT_EQ(j.Label1[0]->text(), u"45 %     A"_s);
    EXPECT_EQ(j.Label6[0]->text(), u"30 %"_s);
    EXPECT_EQ(j.Label2[0]->text(), u"B     25 %"_s);
    EXPECT_EQ(j.Label3[0]->text(), u"1"_s);
    // Rows the answer does not fill still show their number and white boxes.
    EXPECT_TRUE(j.Label1[5]->text().isEmpty());
    EXPECT_EQ(j.Label3[5]->text(), u"6"_s);
    EXPECT_EQ(j.Picture3[5]->cor(), corBranca);
    EXPECT_FALSE(t.codigoEncerramento);
}

TEST(Partida, AnswerThatIsNotAContestEndsTheProgram)
{
    struct Caso {
        const char* nome;
        int status;
        QByteArray corpo;
        QStringList mensagens;
    };
    // An error status puts its own message before the loading one; a 200 without the blank line
    // gives the loading message alone.
    const Caso casos[] = {
        {"empty answer", 200, "", {u"falha ao carregar os dados"_s}},
        {"single line breaks only", 200, "A\r\n45\r\n30\r\nB\r\n25\r\nC\r\n", {u"falha ao carregar os dados"_s}},
        {"error page", 500, "erro interno", {u"falha ao conectar"_s, u"falha ao carregar os dados"_s}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        JanelaTeste t;
        t.servidor.responder(c.status, c.corpo);
        EXPECT_FALSE(t.iniciarComoEsta());
        EXPECT_EQ(t.mensageiro.mensagens, c.mensagens);
        EXPECT_EQ(t.codigoEncerramento, 1);
        EXPECT_FALSE(t.janela->isVisible());
    }
}

TEST(Partida, ErrorPageThatHoldsTheSeparatorStillStarts)
{
    JanelaTeste t;
    t.servidor.responder(500, "A\r\n45\r\n30\r\nB\r\n25\r\n\r\n");
    EXPECT_TRUE(t.iniciarComoEsta());
    EXPECT_EQ(t.mensageiro.mensagens, QStringList{u"falha ao conectar"_s});
    EXPECT_EQ(t.janela->Label1[0]->text(), u"45 %     A"_s);
}

TEST(Partida, UnreachableServerShowsBothMessagesThenEnds)
{
    JanelaTeste t;
    {
        // A server that lives only for this block lends a well-formed address, which then refuses
        // the connection.
        ServidorBruto fechado;
        t.enderecoForcado = fechado.base();
    }  // nobody listens there any more
    EXPECT_FALSE(t.iniciarComoEsta());
    EXPECT_EQ(t.mensageiro.mensagens, (QStringList{u"falha ao conectar"_s, u"falha ao carregar os dados"_s}));
    EXPECT_EQ(t.codigoEncerramento, 1);
}

TEST(Partida, SecondInstanceEndsBeforeAnythingIsShownOrSent)
{
    JanelaTeste t;
    t.instancia.outra = true;
    EXPECT_FALSE(t.iniciar());
    EXPECT_EQ(t.codigoEncerramento, 0);
    EXPECT_EQ(t.servidor.quantidade(), 0);
    EXPECT_TRUE(t.mensageiro.mensagens.isEmpty());
    EXPECT_FALSE(t.janela->isVisible());
}

TEST(Partida, ClosingFromTheWindowAsksFirst)
{
    JanelaTeste t;
    ASSERT_TRUE(t.iniciar());
    Form1& j = *t.janela;
    j.show();
    // A mark on the board, so that a refused close can be seen to leave the game as it was.
    j.tabuleiro().pintar(2, Coluna::X, 0x00FF0000);

    t.mensageiro.respostas = {false};
    // Sent through the platform layer, the way a window manager's close button arrives, and
    // delivered synchronously: the question has been asked and answered when the call returns.
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(j.windowHandle());
    EXPECT_EQ(t.mensageiro.perguntas, QStringList{u"deseja fechar?"_s});
    EXPECT_TRUE(j.isVisible());
    EXPECT_FALSE(t.codigoEncerramento);
    EXPECT_EQ(j.Picture2[2]->cor(), 0x00FF0000);

    t.mensageiro.respostas = {true};
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(j.windowHandle());
    EXPECT_EQ(t.codigoEncerramento, 0);
}

TEST(Partida, CloseFromOutsideIsNotQuestioned)
{
    JanelaTeste t;
    ASSERT_TRUE(t.iniciar());
    t.janela->show();
    t.janela->close();  // not from the player's window controls
    EXPECT_TRUE(t.mensageiro.perguntas.isEmpty());
    EXPECT_FALSE(t.janela->isVisible());
}

// The "(missing)" text keeps an absent file apart from an empty one, so comparing with an empty
// QByteArray also proves that the file exists.
QByteArray lerArquivo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

TEST(Partida, FirstStartCreatesAnEmptyThemeFileAndShowsTheDefaultTheme)
{
    JanelaTeste t;
    ASSERT_TRUE(t.iniciar());
    EXPECT_EQ(lerArquivo(t.pasta.filePath(u"cores.bin"_s)), QByteArray());
    const QColor fundo = t.janela->area->palette().color(QPalette::Window);
    EXPECT_EQ(fundo, QColor(Qt::black));
    EXPECT_EQ(t.janela->Label1[0]->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_FALSE(t.janela->Check1->isChecked());
}

TEST(Partida, StoredTwoClickStateIsRestoredAndTheFileKeepsItsBytes)
{
    JanelaTeste t;
    const QByteArray registro = QByteArray::fromHex("0000ff00ffff0000ff000000ffffff00000000000000"
                                                    "0100");
    {
        // The block closes the file, and so flushes it, before the start reads it.
        QFile f(t.pasta.filePath(u"cores.bin"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(registro);
    }
    ASSERT_TRUE(t.iniciar());
    EXPECT_TRUE(t.janela->Check1->isChecked());
    EXPECT_EQ(lerArquivo(t.pasta.filePath(u"cores.bin"_s)), registro);
}

TEST(Partida, TickingTwoClicksIsStoredAtOnce)
{
    JanelaTeste t;
    ASSERT_TRUE(t.iniciar());
    t.janela->Check1->setChecked(true);
    // Read while the window is still open: the file, empty after a first start, must already hold
    // the full 24-byte record.
    const QByteArray bytes = lerArquivo(t.pasta.filePath(u"cores.bin"_s));
    ASSERT_EQ(bytes.size(), 24);
    EXPECT_EQ(bytes.toHex(), QByteArray("0000ff00ffff0000ff000000ffffff00000000000000"
                                        "0100"));
}

}  // namespace
