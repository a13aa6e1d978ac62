#include "app/programa.h"

#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

bool iconeColocado()
{
    return !QApplication::windowIcon().isNull();
}

// The icon costs the first frame nothing: it is set once the window has been
// painted, and is the program's own.
TEST(IconeDaJanela, ColocadoDepoisDoPrimeiroQuadro)
{
    QApplication::setWindowIcon(QIcon());
    QMainWindow janela;
    janela.resize(200, 100);
    colocarIconeAposPrimeiroQuadro(janela);
    janela.show();
    EXPECT_TRUE(QApplication::windowIcon().isNull()) << "set before the window was exposed";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    // What the expose left queued, without waiting: the icon comes right after the frame.
    QCoreApplication::processEvents();
    EXPECT_TRUE(iconeColocado()) << "no icon right after the first frame";
    EXPECT_FALSE(QApplication::windowIcon().availableSizes().isEmpty());
    EXPECT_EQ(janela.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    QApplication::setWindowIcon(QIcon());
}

// A failed start-up shows its message box before any main window: the box has the icon as it opens.
TEST(IconeDaJanela, CaixaAntesDaJanelaJaAbreComEle)
{
    QApplication::setWindowIcon(QIcon());
    QMainWindow janela;
    colocarIconeAposPrimeiroQuadro(janela);
    QWidget caixa(nullptr, Qt::Dialog);
    caixa.show();
    EXPECT_TRUE(iconeColocado());
    EXPECT_FALSE(caixa.windowIcon().isNull());
    QApplication::setWindowIcon(QIcon());
}

// A window that is never exposed (kept on a hidden desktop) still gets it.
TEST(IconeDaJanela, ColocadoMesmoSemExposicao)
{
    QApplication::setWindowIcon(QIcon());
    QMainWindow janela;
    colocarIconeAposPrimeiroQuadro(janela);
    EXPECT_TRUE(QTest::qWaitFor(iconeColocado, 5000)) << "no icon for a window never exposed";
    QApplication::setWindowIcon(QIcon());
}

}  // namespace
