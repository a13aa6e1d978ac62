// The secondary list window from the keyboard and for a screen reader,
// opened by keys alone on the real main window: its list has the keyboard
// at once, the arrows go along its lines, Escape closes it and gives the
// keys back to the main window; a screen reader hears the window and its
// list named by what they show, and none of it changes a pixel.
#include "tests/app/apoio_acessivel.h"
#include "tests/app/apoio_teclado.h"
#include "tests/app/janela_teste.h"
#include "tests/app/vista_apoio.h"

#include "app/programa.h"
#include "common/lista_texto.h"
#include "search/form2.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

QWidget* foco()
{
    return QApplication::focusWidget();
}

void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QTest::keyClick(foco(), k, m);
}

class DetalhesPeloTeclado : public ::testing::Test {
protected:
    void SetUp() override
    {
        prepararAplicacao();
        t.servidor.responderCom([](const ServidorBruto::Pedido& p) {
            ServidorBruto::Resposta r;
            if (p.linha.startsWith("GET /menupc"))
                r.corpo = concursoDeTeste();
            else if (p.linha.contains("PegarLoterica="))
                r.corpo = "Loteria Sorte\r\n  Rua A, 10\r\nSão Paulo/SP\r\n";
            else if (p.linha.contains("rankings"))
                r.corpo = "1. Loteria A\r\n    Investido: 10\r\n2. Loteria B\r\n";
            else
                r.corpo = "Loteria Sorte;1\r\nLoteria Azar;2\r\n";
            return r;
        });
        ASSERT_TRUE(t.iniciarComoEsta());
        ASSERT_TRUE(mostrarEEsperar(&j()));
        j().activateWindow();
        ASSERT_TRUE(esperarComOTeclado(&j()));
    }
    Form1& j() { return *t.janela; }

    JanelaTeste t;
};

// A shop's details, every step by a key: the shop search, Tab to the result
// list, Down opens line 1. In the window the list has the keyboard; the
// first Down chooses line 1, the arrows, Home, End and the page keys go
// along the lines and ask the server nothing; Escape closes the window and
// the main window's list has the keys again.
TEST_F(DetalhesPeloTeclado, OsDetalhesSeLeemPeloTecladoEEscFecha)
{
    Anuncios anuncios;
    const auto abrir = [&] {
        for (int n = 0; n < 20 && foco() != j().Text2; ++n)
            tecla(Qt::Key_Tab);
        ASSERT_EQ(foco(), j().Text2);
        QTest::keyClicks(foco(), u"sorte"_s);
        tecla(Qt::Key_Tab);
        ASSERT_EQ(foco(), j().Command2);
        tecla(Qt::Key_Space);
        ASSERT_EQ(j().List1->quantidade(), 2);
        tecla(Qt::Key_Tab);
        ASSERT_EQ(foco(), j().List1);
        tecla(Qt::Key_Down);
    };
    int pedidos = 0;
    ASSERT_TRUE(naJanelaModal<Form2>(abrir, [&](Form2& f) {
        pedidos = t.servidor.quantidade();
        EXPECT_EQ(foco(), f.List1) << "the list has the keyboard as the window opens";
        EXPECT_EQ(nomeAcessivel(&f), u"detalhes da lotérica - Quinvara"_s);
        EXPECT_EQ(f.windowTitle(), u"Quinvara"_s) << "the caption stays the program's";
        EXPECT_EQ(nomeAcessivel(f.List1), u"detalhes da lotérica"_s);
        QAccessibleInterface* lista = QAccessible::queryAccessibleInterface(f.List1);
        ASSERT_EQ(lista->childCount(), 3);
        EXPECT_EQ(lista->child(0)->text(QAccessible::Name), u"Loteria Sorte"_s);

        // What a screen reader reads as the keyboard moves: the line it comes to. The first Down
        // chooses the line the cursor stood on since the list took the focus, which was read then.
        const struct {
            Qt::Key tecla;
            int linha;
            bool lida;
        } passos[] = {{Qt::Key_Down, 0, false}, {Qt::Key_Down, 1, true},   {Qt::Key_Down, 2, true},
                      {Qt::Key_Down, 2, false}, {Qt::Key_Home, 0, true},   {Qt::Key_End, 2, true},
                      {Qt::Key_Up, 1, true},    {Qt::Key_PageUp, 0, true}, {Qt::Key_PageDown, 2, true}};
        for (const auto& p : passos) {
            anuncios.lista.clear();
            tecla(p.tecla);
            EXPECT_EQ(f.List1->indiceSelecionado(), p.linha) << "after key " << p.tecla;
            EXPECT_EQ(anuncios.focos(), p.lida ? QStringList{f.List1->linhas()[p.linha]} : QStringList())
                << "after key " << p.tecla;
        }
        EXPECT_EQ(t.servidor.quantidade(), pedidos) << "moving in the details asks the server nothing";
        tecla(Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible()) << "Escape closes the window";
    }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<Form2*>(w), nullptr) << "closed, it comes back fresh";
    EXPECT_EQ(j().focusWidget(), j().List1) << "the main window's keys are on the result list again";
    EXPECT_EQ(j().List1->indiceSelecionado(), 0);
    EXPECT_EQ(t.servidor.quantidade(), pedidos);
}

// Each ranking by the menu's keys (Alt, Down to open the first menu, Down to
// the entry, Enter): the window and its list named by the ranking.
TEST_F(DetalhesPeloTeclado, CadaRankingTemSeuNome)
{
    const struct {
        int descidas;  // from the menu's first entry
        QString nome;
    } casos[] = {{0, u"ranking das lotéricas por secos"_s}, {1, u"ranking das lotéricas por pontos totais"_s}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome.toStdString());
        // What the window manager does as a window goes: the main window is active again.
        j().activateWindow();
        ASSERT_TRUE(esperarComOTeclado(&j()));
        const auto abrir = [&] {
            QWidget* antes = foco();
            QTest::keyPress(antes, Qt::Key_Alt);
            QTest::keyRelease(antes, Qt::Key_Alt, Qt::AltModifier);
            tecla(Qt::Key_Down);
            ASSERT_TRUE(QTest::qWaitFor([&] { return j().rk_lt->isVisible(); }, 5000));
            for (int n = 0; n < c.descidas; ++n)
                QTest::keyClick(j().rk_lt, Qt::Key_Down);
            QTest::keyClick(j().rk_lt, Qt::Key_Return);
        };
        ASSERT_TRUE(naJanelaModal<Form2>(abrir, [&](Form2& f) {
            EXPECT_EQ(nomeAcessivel(&f), c.nome + u" - Quinvara"_s);
            EXPECT_EQ(nomeAcessivel(f.List1), c.nome);
            EXPECT_EQ(foco(), f.List1);
            EXPECT_EQ(f.List1->quantidade(), 4) << "the ranking's lines, the gap after \"Inv\" included";
            tecla(Qt::Key_Escape);
        }));
    }
}

// The names draw nothing: the window painted as it opens, and again with a
// screen reader walking it.
TEST_F(DetalhesPeloTeclado, OsNomesNaoMudamUmPixel)
{
    j().List1->definirLinhas({u"Loteria Sorte;1"_s});
    j().List1->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(naJanelaModal<Form2>([&] { tecla(Qt::Key_Down); },
                                     [&](Form2& f) {
                                         const auto pintura = [&f] {
                                             f.repaint();
                                             QApplication::processEvents();
                                             return copiarSuperficie(superficiePintada(&f));
                                         };
                                         ASSERT_TRUE(QTest::qWaitFor([&] { return !pintura().isNull(); }, 5000));
                                         const QImage lida = pintura();
                                         {
                                             Anuncios ativo;
                                             percorrerArvore(QAccessible::queryAccessibleInterface(&f));
                                         }
                                         EXPECT_TRUE(pintura() == lida) << "walking the tree changed what is painted";
                                     }));
}

}  // namespace
