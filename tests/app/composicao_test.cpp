/*
 * Checks the main window as it stands after start-up: texts, fonts, menus, flags, board and
 * layout, and that help and about leave its state alone. Each test gets its own window through the
 * fixture, started against a test server and with a messenger that records messages. Tests that
 * measure geometry show the window first, and those that expect something to change or to survive
 * set up a known state before acting.
 */
#include "tests/app/janela_teste.h"

#include "common/caixa_cor.h"
#include "common/lista_texto.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class Composicao : public ::testing::Test {
protected:
    // A failed start ends the test here, before its body can dereference the window.
    void SetUp() override { ASSERT_TRUE(t.iniciar()); }
    JanelaTeste t;
    Form1& j() { return *t.janela; }
};

TEST_F(Composicao, ControlsCarryTheirTextsAndFonts)
{
    struct Caso {
        QWidget* controle;
        QString texto;
        double pontos;  // 0: the default face
    };
    // Controls whose points are 0 have only their text compared. Label7 is expected empty, as no
    // search has run yet.
    const Caso casos[] = {
        {j().Check1, u"2 cliques pra abrir"_s, 12},
        {j().Check2, u"Considerar botão direito do mouse como coluna contra"_s, 12},
        {j().Command1, u"Pesquisar"_s, 0},
        {j().Command2, u"Pesquisar"_s, 0},
        {j().Label5, u"?"_s, 18},
        {j().Label9, u"Código ou nome"_s, 0},
        {j().Label10, u"Quinvara 2.3"_s, 18},
        {j().Label11,
         u"Atualizações dos bolões são feitas à noite, \r\nde quarta a sábado, exceto se a caixa alterar a programação."_s,
         12},
        {j().Label7, QString(), 12},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        QString texto;
        // The check boxes and push buttons share QAbstractButton. A control that is neither button
        // nor label would leave the text empty and fail against any non-empty expectation.
        if (auto* b = qobject_cast<QAbstractButton*>(c.controle))
            texto = b->text();
        else if (auto* l = qobject_cast<QLabel*>(c.controle))
            texto = l->text();
        EXPECT_EQ(texto, c.texto);
        if (c.pontos > 0) {
            EXPECT_DOUBLE_EQ(c.controle->font().pointSizeF(), c.pontos);
        }
    }
    EXPECT_TRUE(j().Label5->font().bold());
    EXPECT_TRUE(j().Label10->font().italic());
    EXPECT_DOUBLE_EQ(j().List1->font().pointSizeF(), 13.5);
    EXPECT_EQ(j().Frame2->title(), u"Pesquisar Bolões"_s);
    EXPECT_EQ(j().Frame1->title(), u"Pesquisar pelo código ou nome da Lotérica"_s);
    // Thirteen pieces mean twelve line breaks, each a full "\r\n".
    EXPECT_EQ(j().Label4->text().split(u"\r\n"_s).size(), 13);
    // Right to left puts the box on the right of its text.
    EXPECT_EQ(j().Check2->layoutDirection(), Qt::RightToLeft);
    EXPECT_FALSE(j().Command1->isDefault() || j().Command1->autoDefault());
    EXPECT_FALSE(j().Command2->isDefault() || j().Command2->autoDefault());
}

TEST_F(Composicao, CombosStartOnTheirInitialTextsWithNothingChosen)
{
    // The starting text is not a selection: Combo1 shows the same words as its item 0 and Combo2
    // shows words its item 0 lacks, yet both indexes are -1.
    EXPECT_EQ(j().Combo1->currentText(), u"Todos os triplos devem bater"_s);
    EXPECT_EQ(j().Combo2->currentText(), u"Todos os amarelos (botão direito) devem bater"_s);
    EXPECT_EQ(j().Combo1->currentIndex(), -1);
    EXPECT_EQ(j().Combo2->currentIndex(), -1);
    // Six items run from no error to five, so an item's index is the number of errors it
    // tolerates.
    ASSERT_EQ(j().Combo1->count(), 6);
    ASSERT_EQ(j().Combo2->count(), 6);
    EXPECT_EQ(j().Combo1->itemText(0), u"Todos os triplos devem bater"_s);
    EXPECT_EQ(j().Combo1->itemText(1), u"1 triplo pode estar errado"_s);
    EXPECT_EQ(j().Combo1->itemText(5), u"5 triplos podem estar errados"_s);
    EXPECT_EQ(j().Combo2->itemText(0), u"Todos os amarelos devem bater"_s);
    EXPECT_EQ(j().Combo2->itemText(1), u"1 amarelo pode estar errado"_s);
    EXPECT_EQ(j().Combo2->itemText(3), u"3 amarelos podem estar errados"_s);
    EXPECT_TRUE(j().Combo1->isEditable());
}

TEST_F(Composicao, TypingIntoAComboLeavesNoItemChosen)
{
    // The combos start at -1, so an item is chosen first; otherwise the later check for -1 would
    // prove nothing.
    j().Combo1->setCurrentIndex(2);
    ASSERT_EQ(j().Combo1->currentIndex(), 2);
    // Only user edits make Qt send textEdited, so the signal is emitted by hand to stand for
    // typing. Emitting it does not alter the field, so the new text must come from whatever
    // handles the signal.
    Q_EMIT j().Combo1->lineEdit()->textEdited(u"meu texto"_s);
    EXPECT_EQ(j().Combo1->currentIndex(), -1);
    EXPECT_EQ(j().Combo1->currentText(), u"meu texto"_s);
}

TEST_F(Composicao, MenusInTheirOrder)
{
    const QList<QAction*> barra = j().menuBar()->actions();
    ASSERT_EQ(barra.size(), 3);
    EXPECT_EQ(barra[0]->text(), u"Ranking das Lotéricas"_s);
    EXPECT_EQ(barra[1]->text(), u"configurações"_s);
    EXPECT_EQ(barra[2]->text(), u"sobre"_s);
    // The last entry is an action placed directly on the bar, so the pointer itself can be
    // compared.
    EXPECT_EQ(barra[2], j().mn_sobre);
    EXPECT_EQ(j().menu_rank1->text(), u"Por Secos"_s);
    EXPECT_EQ(j().menu_rank2->text(), u"Pontos Totais"_s);
    EXPECT_EQ(j().mncores->text(), u"cores"_s);
}

TEST_F(Composicao, WindowIsSizableMinimisableButNotMaximisable)
{
    const Qt::WindowFlags f = j().windowFlags();
    EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(f & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(j().windowTitle().startsWith(u"Quinvara  "_s));
    j().show();
    // Sizes are expected in units of 1440 to the inch. At 96 dpi one pixel is 15 units, so 17475
    // by 11115 is 1165 by 741 pixels; the tolerance of tx or ty allows one pixel of rounding.
    const double tx = 1440.0 / j().logicalDpiX();
    const double ty = 1440.0 / j().logicalDpiY();
    EXPECT_NEAR(j().area->width() * tx, 17475, tx);
    EXPECT_NEAR(j().area->height() * ty, 11115, ty);
}

TEST_F(Composicao, BoardHasFourteenNumberedRowsOfWhiteBoxes)
{
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        // The fatal check stops the test before a missing control is dereferenced.
        ASSERT_NE(j().Label3[i], nullptr);
        EXPECT_EQ(j().Label3[i]->text(), QString::number(i + 1));
        for (CaixaCor* c : {j().Picture1[i], j().Picture2[i], j().Picture3[i]}) {
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->cor(), corBranca);
        }
        EXPECT_DOUBLE_EQ(j().Label1[i]->font().pointSizeF(), 14);
        EXPECT_DOUBLE_EQ(j().Label2[i]->font().pointSizeF(), 14);
        EXPECT_DOUBLE_EQ(j().Label6[i]->font().pointSizeF(), 14);
        EXPECT_DOUBLE_EQ(j().Label3[i]->font().pointSizeF(), 12);
        EXPECT_TRUE(j().Label2[i]->alignment() & Qt::AlignRight);
        EXPECT_TRUE(j().Label1[i]->alignment() & Qt::AlignLeft);
        EXPECT_FALSE(j().Label1[i]->autoFillBackground());
    }
}

TEST_F(Composicao, LayoutStacksTheRowsAndFollowsTheWindow)
{
    j().show();
    // The first row's height serves as the expected step between rows, so it must not be zero, or
    // rows piled on one another would pass.
    const int h = j().Label1[0]->height();
    ASSERT_GT(h, 0);
    EXPECT_EQ(j().Label1[0]->y(), 0);
    for (int i = 0; i < 14; ++i) {
        if (i > 0) {
            // Tops are whole pixels, so a step may differ by one from the row height.
            EXPECT_NEAR(j().Label1[i]->y() - j().Label1[i - 1]->y(), h, 1) << i;
        }
        EXPECT_EQ(j().Picture2[i]->x(), j().Picture2[0]->x());
        EXPECT_EQ(j().Label3[i]->y(), j().Label1[i]->y());
    }
    EXPECT_EQ(j().Label7->x(), j().List1->x());
    // The count sits directly under the list, its top on the list's bottom edge.
    EXPECT_EQ(j().Label7->y(), j().List1->y() + j().List1->height());
    EXPECT_EQ(j().Check1->y(), j().Check2->y());
    EXPECT_EQ(j().Combo2->x(), j().Combo1->x());

    // Taken before the resize, as the checks after it compare against the old geometry.
    const int larguraFrame = j().Frame2->width();
    const int topoFrame = j().Frame2->y();
    // Multiplying first matters, as 3 / 2 alone is 1 in integers: a width of 1165 becomes 1747.
    // Only the width grows, so the frame must widen while its top stays put.
    j().resize(j().width() * 3 / 2, j().height());
    EXPECT_NEAR(j().Frame2->width(), larguraFrame * 1.5, 2);
    EXPECT_EQ(j().Frame2->y(), topoFrame);
}

TEST_F(Composicao, HelpAndAboutChangeNothing)
{
    // A blue mark and a result line give the two actions something to disturb.
    j().tabuleiro().pintar(0, Coluna::Um, 0x00FF0000);
    j().List1->definirLinhas({u"linha;1"_s});
    QTest::mouseClick(j().Label5, Qt::LeftButton);
    j().mn_sobre->trigger();
    // Both messages reach the recording messenger in the order of the actions. The fatal size
    // check guards the indexing below.
    ASSERT_EQ(t.mensageiro.mensagens.size(), 2);
    EXPECT_TRUE(t.mensageiro.mensagens[0].startsWith(u"Jogos marcados em azul:"_s));
    EXPECT_TRUE(t.mensageiro.mensagens[1].startsWith(u"Quinvara v2.3\r\nautor: "_s));
    EXPECT_EQ(j().tabuleiro().cor(0, Coluna::Um), 0x00FF0000);
    EXPECT_EQ(j().List1->quantidade(), 1);
    // That single request was made while the window started, so neither action contacted the
    // server.
    EXPECT_EQ(t.servidor.quantidade(), 1) << "only the contest request";
}

}  // namespace
