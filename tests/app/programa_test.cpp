#include "app/programa.h"

#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The icon costs the first frame nothing: it is set once the window has been
// painted, and is the program's own.
TEST(IconeDaJanela, ColocadoDepoisDoPrimeiroQuadro)
{
    QApplication::setWindowIcon(QIcon());
    QMainWindow janela;
    janela.resize(200, 100);
    janela.show();
    colocarIconeAposPrimeiroQuadro(janela);
    EXPECT_TRUE(QApplication::windowIcon().isNull()) << "set before the window was exposed";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::windowIcon().isNull(), 5000);
    EXPECT_FALSE(QApplication::windowIcon().availableSizes().isEmpty());
    EXPECT_EQ(janela.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    QApplication::setWindowIcon(QIcon());
}

// A window that is never exposed (kept on a hidden desktop) still gets it.
TEST(IconeDaJanela, ColocadoMesmoSemExposicao)
{
    QApplication::setWindowIcon(QIcon());
    QMainWindow janela;
    colocarIconeAposPrimeiroQuadro(janela);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::windowIcon().isNull(), 5000);
    QApplication::setWindowIcon(QIcon());
}

}  // namespace
