// The main window driven as a player drives it: keys into the focused
// control, clicks and double clicks through the window, focus moving away.
#include "tests/app/janela_teste.h"
#include "tests/common/impressao_qt.h"

#include "common/caixa_cor.h"
#include "common/lista_texto.h"
#include "common/mensageiro_qt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// The values are laid out as 0x00BBGGRR, with red in the low byte: 0x0000FFFF is full green plus
// full red, which is yellow.
constexpr Cor azul = 0x00FF0000;
constexpr Cor amarelo = 0x0000FFFF;
constexpr Cor vermelho = 0x000000FF;
using Linha = std::array<Cor, 3>;

// The start-up contest first, then what the test wants the searches to get.
class Entrada : public ::testing::Test {
protected:
    // Each test starts from a shown, active window whose start-up request has been answered. The
    // handler must be in place before iniciarComoEsta, because the start itself fetches the
    // contest. An ASSERT that fails here keeps the test's body from running, so the bodies use j()
    // without checking it.
    void SetUp() override
    {
        t.servidor.responderCom([this](const ServidorBruto::Pedido& p) {
            ServidorBruto::Resposta r;
            // Whatever is asked for besides the contest gets this single line, so the tests that
            // read a search's query need no answer of their own.
            r.corpo = p.linha.startsWith("GET /menupc") ? concursoDeTeste() : QByteArray("bolao 1;10\r\n");
            return r;
        });
        ASSERT_TRUE(t.iniciarComoEsta());
        j().show();
        QApplication::setActiveWindow(&j());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&j()));
    }
    Form1& j() { return *t.janela; }
    QWindow* janela() { return j().windowHandle(); }
    // A point of a control in the window's coordinates, where the platform's mouse events land.
    QPoint ponto(QWidget* w, QPoint p) { return w->mapTo(&j(), p); }
    QPoint centro(QWidget* w) { return ponto(w, w->rect().center()); }
    Linha linha(int i) { return {j().Picture1[i]->cor(), j().Picture2[i]->cor(), j().Picture3[i]->cor()}; }
    // The pool search's query as it arrived.
    QByteArray ultimoAlvo() const
    {
        // Cuts the method and the protocol version off the request line. In "GET /x?a=1 HTTP/1.1"
        // the last space is at 10, so mid(4, 6) leaves "/x?a=1". The start-up request is already
        // in the list, so last() has an element to return.
        const QByteArray l = t.servidor.pedidos().last().linha;
        return l.mid(4, l.lastIndexOf(' ') - 4);
    }
    JanelaTeste t;
};

enum class Fim { Enter, Return, FocoSai };

// Ends the typing in the way asked for. The two keys go to whatever control has the focus, so the
// caller must have put it in the box first; FocoSai clicks Text2, which takes the focus away.
void terminarEdicao(Form1& j, Fim fim)
{
    switch (fim) {
    case Fim::Enter:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        break;
    case Fim::Return:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        break;
    case Fim::FocoSai:
        QTest::mouseClick(j.Text2, Qt::LeftButton);
        break;
    }
}

// An editable QComboBox normally matches typed text to its items: its completer fills in the rest,
// and Return can select an item with the same text. The cases try whole texts, beginnings and
// capitals with each way of ending, and in all of them the index must stay -1.
TEST_F(Entrada, ATypedToleranceChoosesNoItemWhateverItSays)
{
    struct Caso {
        const char* nome;
        bool combo2;
        QString texto;
        Fim fim;
    };
    const Caso casos[] = {
        {"start of an item, Enter", false, u"2 tr"_s, Fim::Return},
        {"an item's whole text, Return", false, u"2 triplos podem estar errados"_s, Fim::Return},
        {"an item's whole text, keypad Enter", false, u"3 triplos podem estar errados"_s, Fim::Enter},
        {"an item's whole text, focus leaves", false, u"4 triplos podem estar errados"_s, Fim::FocoSai},
        {"an item in capitals, focus leaves", false, u"5 TRIPLOS PODEM ESTAR ERRADOS"_s, Fim::FocoSai},
        {"the first item, Return", false, u"1 triplo pode estar errado"_s, Fim::Return},
        {"second box: start of an item, focus leaves", true, u"3 am"_s, Fim::FocoSai},
        {"second box: an item's whole text, Return", true, u"2 amarelos podem estar errados"_s, Fim::Return},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QComboBox* combo = c.combo2 ? j().Combo2 : j().Combo1;
        QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
        ASSERT_TRUE(combo->lineEdit()->hasFocus());
        // Selects the whole text so that the typing replaces it: the cases share one window, and
        // the box still holds what an earlier one typed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), c.texto);
        EXPECT_EQ(combo->lineEdit()->text(), c.texto) << "nothing completed while typing";
        terminarEdicao(j(), c.fim);

        EXPECT_EQ(combo->currentIndex(), -1);
        EXPECT_EQ(combo->currentText(), c.texto);
        QTest::mouseClick(j().Command1, Qt::LeftButton);
        const QByteArray alvo = ultimoAlvo();
        // The query carries the chosen item's index, or 0 when nothing is chosen. Had the typed "3
        // triplos podem estar errados" selected its item, this would be tp=3, as it is when the
        // list chooses it.
        EXPECT_TRUE(alvo.contains("&tp=0&ap=0&")) << alvo.constData();
        EXPECT_EQ(combo->currentText(), c.texto) << "the search leaves the text as typed";
    }
}

TEST_F(Entrada, OnlyTheDropDownListChoosesAnItem)
{
    QComboBox* combo = j().Combo1;
    // The mouse on the open list.
    combo->showPopup();
    QAbstractItemView* lista = combo->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lista->window()));
    // The click goes to the viewport because visualRect is given in its coordinates, and the list
    // must be on screen first for the row to have been laid out.
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualRect(lista->model()->index(3, 0)).center());
    EXPECT_EQ(combo->currentIndex(), 3);
    QTest::mouseClick(j().Command1, Qt::LeftButton);
    EXPECT_TRUE(ultimoAlvo().contains("&tp=3&ap=0&")) << ultimoAlvo().constData();

    // The keys of the open list.
    j().Combo2->showPopup();
    QAbstractItemView* lista2 = j().Combo2->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lista2->window()));
    QTest::keyClick(lista2, Qt::Key_Home);
    QTest::keyClick(lista2, Qt::Key_Down);
    QTest::keyClick(lista2, Qt::Key_Return);
    EXPECT_EQ(j().Combo2->currentIndex(), 1);

    // Typing over a chosen item leaves nothing chosen again.
    QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
    // The click may have left the caret in the middle of the text. End moves it past the last
    // letter, so Backspace takes away just the final "s".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    terminarEdicao(j(), Fim::FocoSai);
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(combo->currentText(), u"3 triplos podem estar errado"_s);
    QTest::mouseClick(j().Command1, Qt::LeftButton);
    // Combo1 has gone from 3 back to 0 while Combo2 keeps the 1 chosen from its list: losing the
    // choice in one box leaves the other alone.
    EXPECT_TRUE(ultimoAlvo().contains("&tp=0&ap=1&")) << ultimoAlvo().constData();
}

// The wheel turned over a tolerance box, as the platform delivers it to the window.
TEST_F(Entrada, TheWheelChangesOnlyTheBoxThatHasTheFocus)
{
    // Turns the wheel down by passos notches over the middle of the box; in Qt an angle delta of
    // 120 is one notch. The events may still be queued after the loop, so they are flushed before
    // the caller checks anything.
    const auto rodar = [this](QComboBox* combo, int passos) {
        const QPoint p = centro(combo);
        for (int i = 0; i < passos; ++i)
            QWindowSystemInterface::handleWheelEvent(janela(), p, janela()->mapToGlobal(p), QPoint(), QPoint(0, -120));
        QWindowSystemInterface::flushWindowSystemEvents();
    };
    for (QComboBox* combo : {j().Combo1, j().Combo2}) {
        SCOPED_TRACE(combo == j().Combo1 ? "Combo1" : "Combo2");
        const QString antes = combo->currentText();
        QTest::mouseClick(j().Text2, Qt::LeftButton);  // the focus elsewhere
        ASSERT_TRUE(j().Text2->hasFocus());
        rodar(combo, 3);
        EXPECT_EQ(combo->currentIndex(), -1) << "the wheel chose an item in a box without the focus";
        EXPECT_EQ(combo->currentText(), antes);
        EXPECT_TRUE(j().Text2->hasFocus()) << "the wheel took the focus";
    }
    QTest::mouseClick(j().Command1, Qt::LeftButton);
    EXPECT_TRUE(ultimoAlvo().contains("&tp=0&ap=0&")) << ultimoAlvo().constData();

    // Clicked into, the box is the player's: the wheel moves through its items.
    QTest::mouseClick(j().Combo1->lineEdit(), Qt::LeftButton);
    ASSERT_TRUE(j().Combo1->hasFocus());
    rodar(j().Combo1, 2);
    // Nothing was chosen before, so the first notch goes from -1 to item 0 and the second to item
    // 1.
    EXPECT_EQ(j().Combo1->currentIndex(), 1);
    QTest::mouseClick(j().Command1, Qt::LeftButton);
    EXPECT_TRUE(ultimoAlvo().contains("&tp=1&ap=0&")) << ultimoAlvo().constData();
}

// Qt dialogs press their default button on these keys; here neither key may do so, even with the
// focus on a button. Eight controls get both keys, 16 presses, and the request count must still be
// 1 after each, since a search would raise it.
TEST_F(Entrada, EnterAndReturnPressNoButtonOfTheMainWindow)
{
    QWidget* const focos[] = {j().Command1, j().Command2, j().Text2,  j().Combo1,
                              j().Combo2,   j().Check1,   j().Check2, j().List1};
    j().Text2->setText(u"Central"_s);
    j().List1->definirLinhas({u"Loteria;1"_s});
    for (QWidget* foco : focos) {
        for (const auto& [tecla, modificador] :
             {std::pair{Qt::Key_Return, Qt::NoModifier}, std::pair{Qt::Key_Enter, Qt::KeypadModifier}}) {
            SCOPED_TRACE(std::string(foco->metaObject()->className()) + " " + std::to_string(int(tecla)));
            foco->setFocus(Qt::TabFocusReason);
            QTest::keyClick(QApplication::focusWidget(), tecla, modificador);
            EXPECT_EQ(t.servidor.quantidade(), 1) << "only the contest request";
            EXPECT_TRUE(t.mensageiro.mensagens.isEmpty());
        }
    }
    EXPECT_EQ(j().List1->quantidade(), 1);
}

// Each case paints a row, double clicks one control and compares the three colours. Only a left
// double click on either name runs the rule: white, white, red becomes all blue, and blue, blue,
// white becomes all white. The other buttons on a name must change nothing.
TEST_F(Entrada, OnlyAPrimaryDoubleClickOnANameRunsTheRowRule)
{
    struct Caso {
        const char* nome;
        QWidget* (*alvo)(Form1&, int);
        Qt::MouseButton botao;
        Linha antes;
        Linha depois;
    };
    const auto label1 = [](Form1& f, int i) -> QWidget* { return f.Label1[i]; };
    const auto label2 = [](Form1& f, int i) -> QWidget* { return f.Label2[i]; };
    const auto caixa1 = [](Form1& f, int i) -> QWidget* { return f.Picture1[i]; };
    const auto caixaX = [](Form1& f, int i) -> QWidget* { return f.Picture2[i]; };
    const auto caixa2 = [](Form1& f, int i) -> QWidget* { return f.Picture3[i]; };
    const Linha vazia{corBranca, corBranca, corBranca};
    // In the box cases the clicked box ends with the colour it had, because the second release
    // undoes the first. What the first did to a neighbour stays done: a right double click on the
    // box beside a blue one leaves the whole row white.
    const Caso casos[] = {
        {"left on the first name", label1, Qt::LeftButton, {corBranca, corBranca, vermelho}, {azul, azul, azul}},
        {"left on the second name", label2, Qt::LeftButton, {azul, azul, corBranca}, vazia},
        {"right on the first name",
         label1,
         Qt::RightButton,
         {corBranca, corBranca, vermelho},
         {corBranca, corBranca, vermelho}},
        {"middle on the second name",
         label2,
         Qt::MiddleButton,
         {corBranca, amarelo, corBranca},
         {corBranca, amarelo, corBranca}},
        {"right on the second name",
         label2,
         Qt::RightButton,
         {azul, corBranca, corBranca},
         {azul, corBranca, corBranca}},
        // A double click on a box is its two releases.
        {"left on an empty box", caixa1, Qt::LeftButton, vazia, vazia},
        {"left on a seco box", caixaX, Qt::LeftButton, {corBranca, azul, corBranca}, {corBranca, azul, corBranca}},
        {"right on a box beside a seco", caixaX, Qt::RightButton, {azul, corBranca, corBranca}, vazia},
        {"right on a pelo-menos box",
         caixa2,
         Qt::RightButton,
         {corBranca, corBranca, amarelo},
         {corBranca, corBranca, amarelo}},
        {"middle on an empty box", caixa1, Qt::MiddleButton, {corBranca, azul, corBranca}, vazia},
    };
    int i = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Coluna colunas[] = {Coluna::Um, Coluna::X, Coluna::Dois};
        for (int k = 0; k < 3; ++k)
            j().tabuleiro().pintar(i, colunas[k], c.antes[static_cast<std::size_t>(k)]);
        // Sent to the window and not to the control, so that the window itself finds what lies
        // under the point.
        QTest::mouseDClick(janela(), c.botao, {}, centro(c.alvo(j(), i)));
        EXPECT_EQ(linha(i), c.depois);
        // Each case gets a row of its own. The ten cases use rows 0 to 9; the remainder keeps the
        // index within 0 to 13 if the list grows.
        i = (i + 1) % 14;
    }
}

// Press, move and release are sent one by one so that they can land on different controls. Qt
// delivers the release to the widget that was pressed, so a release elsewhere still reaches the
// label, and only its position tells that case from a click.
TEST_F(Entrada, TheHelpOpensOnAPressAndReleaseBothOverTheQuestionMark)
{
    QLabel* rotulo = j().Label5;
    const QPoint sobre = centro(rotulo);
    const QPoint fora = centro(j().List1);
    struct Caso {
        const char* nome;
        QPoint pressao, soltura;
        Qt::MouseButton botao;
        int aberturas;
    };
    const Caso casos[] = {
        {"click", sobre, sobre, Qt::LeftButton, 1},
        {"pressed on it, released elsewhere", sobre, fora, Qt::LeftButton, 0},
        {"pressed on it, dragged just past its edge", sobre, ponto(rotulo, {rotulo->width() + 2, 2}), Qt::LeftButton,
         0},
        {"pressed elsewhere, released on it", fora, sobre, Qt::LeftButton, 0},
        {"right button", sobre, sobre, Qt::RightButton, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        t.mensageiro.mensagens.clear();
        QTest::mousePress(janela(), c.botao, {}, c.pressao);
        QTest::mouseMove(janela(), c.soltura);
        QTest::mouseRelease(janela(), c.botao, {}, c.soltura);
        // An ASSERT, because the next lines read mensagens[0], which must exist. The list was
        // cleared above, so the count is this case's alone.
        ASSERT_EQ(t.mensageiro.mensagens.size(), c.aberturas);
        if (c.aberturas) {
            EXPECT_TRUE(t.mensageiro.mensagens[0].startsWith(u"Jogos marcados em azul:"_s));
        }
    }
}

// Two messengers are at work: the transport reports its failure through caixas, in a real box,
// while the window's own "sem resultados" goes to the recorder in outra. caixas is declared first
// so that it outlives the transport that uses it.
TEST(CursorDaPesquisa, TheFailureBoxShowsTheNormalCursorAndTheWaitTheBusyOne)
{
    // The transport reports the failure itself, in the real message box.
    MensageiroQt caixas;
    OpcoesTransporte opcoes;
    opcoes.conexao = std::chrono::milliseconds(2000);
    opcoes.ocioso = std::chrono::milliseconds(2000);
    JanelaTeste outra;
    outra.transporte = std::make_unique<TransporteCurl>(caixas, opcoes);
    // Atomic because the server's handler writes it while the interface thread is blocked. -2
    // means never set, -1 no override cursor, and any other value is the cursor's shape.
    std::atomic<int> cursorNaEspera{-2};
    outra.servidor.responderCom([&cursorNaEspera](const ServidorBruto::Pedido& p) {
        ServidorBruto::Resposta r;
        if (p.linha.startsWith("GET /menupc")) {
            r.corpo = concursoDeTeste();
            return r;
        }
        // The interface thread is blocked in the request here: what it shows now is what the player sees.
        const QCursor* cursor = QApplication::overrideCursor();
        cursorNaEspera = cursor ? int(cursor->shape()) : -1;
        // The contest was answered normally above, so only the search fails, and that failure is
        // what opens the box.
        r.status = 500;
        return r;
    });
    ASSERT_TRUE(outra.iniciarComoEsta());
    outra.janela->show();

    QString texto;
    int cursorNaCaixa = -2;
    // Set up before the click, because a modal box runs its own event loop and the click does not
    // return while it is open. The callback reads the box, then presses its first button, which
    // lets the search go on to its end.
    quandoModalAbrir([&](QWidget* modal) {
        auto* caixa = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(caixa, nullptr);
        texto = caixa->text();
        const QCursor* cursor = QApplication::overrideCursor();
        cursorNaCaixa = cursor ? int(cursor->shape()) : -1;
        QTest::mouseClick(caixa->buttons().first(), Qt::LeftButton);
    });
    QTest::mouseClick(outra.janela->Command1, Qt::LeftButton);

    EXPECT_EQ(texto, u"falha ao conectar"_s);
    EXPECT_EQ(cursorNaEspera.load(), int(Qt::WaitCursor)) << "busy while the request is out";
    EXPECT_EQ(cursorNaCaixa, -1) << "the box shows the normal cursor, not the busy one";
    // Override cursors form a stack, so each one set needs its own restore; null here means that
    // they matched.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "nothing left over once the search ends";
    EXPECT_EQ(outra.mensageiro.mensagens, QStringList{u"sem resultados"_s});
}

}  // namespace
