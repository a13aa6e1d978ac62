// The first size of the main window on the screen it opens on: its design
// client area of 17475 x 11115 twips where it fits, and where it does not
// (a scale factor of 1.5 on 1920 x 1080 pixels), the screen's available
// area, frame included, with the proportional layout following it.
#include "tests/app/janela_teste.h"
#include "tests/app/vista_apoio.h"

#include "common/caixa_cor.h"
#include "common/lista_texto.h"

#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(JanelaNaTela, CabeNaAreaLivreOuTemOTamanhoDaParte)
{
    JanelaTeste t;
    ASSERT_TRUE(t.iniciar());
    Form1& j = *t.janela;
    ASSERT_TRUE(mostrarEEsperar(&j));
    const QRect livre = j.screen()->availableGeometry();
    const double tx = 1440.0 / j.logicalDpiX();
    const double ty = 1440.0 / j.logicalDpiY();
    const QSize doProjeto(qRound(17475 / tx), qRound(11115 / ty));
    const QSize quadro = j.frameGeometry().size() - j.size();
    const QSize externoDoProjeto = doProjeto + QSize(0, j.menuBar()->height()) + quadro;
    const bool cabe = externoDoProjeto.width() <= livre.width() && externoDoProjeto.height() <= livre.height();
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        ASSERT_FALSE(cabe) << "this run is meant for a screen smaller than the window";
    }
    if (cabe) {
        EXPECT_EQ(j.area->size(), doProjeto) << "where it fits, the client area is the designed one";
    } else {
        EXPECT_LE(j.frameGeometry().width(), livre.width());
        EXPECT_LE(j.frameGeometry().height(), livre.height()) << "the window must fit the screen, frame included";
        // Fitted, not shrunk further: at most the pixel a fractional scale's rounding keeps free.
        EXPECT_GE(j.frameGeometry().height(), livre.height() - 1) << "fitted, not shrunk further";
        EXPECT_GE(j.frameGeometry().width(), std::min(externoDoProjeto.width(), livre.width() - 1));
    }
    // The layout follows the outer size it has (H, W in twips, places in pixels):
    // row 14 at 13 rows of H x 27/11850, column 2 at W x 744/17595.
    const double H = j.frameGeometry().height() * ty;
    EXPECT_NEAR(j.Label1[13]->y(), 13 * H * 27 / 11850, 1.0);
    EXPECT_NEAR(j.Picture3[0]->x(), j.frameGeometry().width() * tx * 744 / 17595, 1.0);
    EXPECT_LE(j.List1->geometry().bottom(), j.area->height()) << "the list stays inside the client area";
}

}  // namespace
