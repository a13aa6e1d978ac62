/*
 * Checks the layout arithmetic on plain numbers, with no window created. A reference set of
 * measures goes through calcularLayout, and each test changes a few of them to reach one rule:
 * scaling, the fallback heights, or the empty result. Controls are looked up by indice in the
 * returned array, the same index that aplicarFatores uses.
 */
#include "app/layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Medidas referencia()
{
    // 17595 and 11850 are also the divisors behind the factors, so at this size each product gives
    // back its table integer.
    Medidas m;
    m.W = 17595;
    m.H = 11850;
    m.T = 15;
    m.SW = 1165;
    m.SH = 741;
    m.larguraTelaTwips = 1920 * 15;
    return m;
}

TEST(Layout, FactorsAreTheQuotientsToFifteenDigits)
{
    // 504 / 11850, rounded at the fifteenth significant digit.
    EXPECT_DOUBLE_EQ(fatorAltura(504), 0.0425316455696203);
    EXPECT_DOUBLE_EQ(fatorLargura(3975), 0.225916453537937);
    // Fifteen digits, not the full double quotient.
    EXPECT_NE(fatorLargura(3975), 3975.0 / 17595.0);
}

TEST(Layout, AtTheReferenceSizeEveryControlSitsOnItsIntegers)
{
    const Retangulos r = aplicarFatores(17595, 11850);
    for (const LinhaFator& f : tabelaFatores) {
        SCOPED_TRACE(indice(f.controle));
        const Ret& ret = r[indice(f.controle)];
        EXPECT_NEAR(ret.x, f.nL, 1e-9);
        EXPECT_NEAR(ret.y, f.nT, 1e-9);
        EXPECT_NEAR(ret.w, f.nW, 1e-9);
        EXPECT_NEAR(ret.h, f.nH, 1e-9);
    }
}

TEST(Layout, ReferenceSizeGivesTheKnownLowerArea)
{
    const auto g = calcularLayout(referencia());
    // Stops the test here on an empty result, because the lines below dereference g.
    ASSERT_TRUE(g);
    EXPECT_NEAR(g->alturaLinha, 27, 1e-9);
    EXPECT_NEAR(g->topoLinha[13], 13 * 27, 1e-9);
    const auto& c = g->controles;
    // Fourteen rows of 27 make 378, and 11850 x 0.002 adds 23.7. The check boxes sit their own
    // height of 17 above that, at 384.7.
    EXPECT_NEAR(c[indice(Controle::List1)].y, 401.7, 1e-9);
    EXPECT_NEAR(c[indice(Controle::Check1)].y, 384.7, 1e-9);
    EXPECT_NEAR(c[indice(Controle::Check2)].y, 384.7, 1e-9);
    // 11850 x 0.8 / 15.
    EXPECT_NEAR(c[indice(Controle::Label10)].y, 632, 1e-9);
    EXPECT_NEAR(c[indice(Controle::List1)].h, 741 * 0.9 - 401.7, 1e-9);
    // The count label right under the list, from the list's left edge.
    EXPECT_NEAR(c[indice(Controle::Label7)].y, c[indice(Controle::List1)].y + c[indice(Controle::List1)].h, 1e-9);
    EXPECT_NEAR(c[indice(Controle::Label7)].x, c[indice(Controle::List1)].x, 1e-9);
    EXPECT_NEAR(c[indice(Controle::Label7)].w, 1920 * 15, 1e-9);
    EXPECT_NEAR(c[indice(Controle::Label4)].y, 401.7, 1e-9);
    EXPECT_NEAR(c[indice(Controle::Label4)].h, 632 - 401.7, 1e-9);
    EXPECT_NEAR(c[indice(Controle::Combo2)].x, c[indice(Controle::Combo1)].x, 1e-9);
}

TEST(Layout, WiderWindowScalesSidewaysAndKeepsTops)
{
    Medidas largo = referencia();
    largo.W *= 1.5;
    largo.SW *= 1.5;
    const auto base = calcularLayout(referencia());
    const auto g = calcularLayout(largo);
    ASSERT_TRUE(base && g);
    for (const LinhaFator& f : tabelaFatores) {
        SCOPED_TRACE(indice(f.controle));
        const Ret& a = base->controles[indice(f.controle)];
        const Ret& b = g->controles[indice(f.controle)];
        EXPECT_NEAR(b.y, a.y, 1e-9);
        EXPECT_NEAR(b.h, a.h, 1e-9);
        // Label7 takes its width from the screen, not the window, so it does not grow by 1.5.
        if (f.controle != Controle::Label7) {
            EXPECT_NEAR(b.x, a.x * 1.5, 1e-6);
            EXPECT_NEAR(b.w, a.w * 1.5, 1e-6);
        }
    }
}

TEST(Layout, ShortWindowKeepsTheTableHeightOfTheList)
{
    Medidas curto = referencia();
    // Rows are now 6000 x 27 / 11850, about 13.67 high, so the list starts near 203.4, past 200 x
    // 0.9 = 180. The height left would be negative, and the table's 220 scaled to about 111.4 is
    // used instead.
    curto.H = 6000;
    curto.SH = 200;  // the last row ends below 0.9 x SH
    const auto g = calcularLayout(curto);
    ASSERT_TRUE(g);
    const auto& c = g->controles;
    const Ret& lista = c[indice(Controle::List1)];
    EXPECT_GT(lista.y, curto.SH * 0.9);
    EXPECT_NEAR(lista.h, 6000.0 * fatorAltura(220), 1e-9);
    EXPECT_NEAR(c[indice(Controle::Label7)].y, lista.y + lista.h, 1e-9);
    EXPECT_NEAR(c[indice(Controle::Label4)].h, c[indice(Controle::Label10)].y - lista.y, 1e-9);
}

TEST(Layout, LegendKeepsItsTableHeightWhenTheVersionLabelIsAboveTheList)
{
    Medidas m = referencia();
    // Label10 lands at 11850 x 0.8 / 60 = 158 while the list stays at 401.7, so their difference
    // is negative and Label4 falls back to its table height of 13.
    m.T = 60;  // a screen so dense that 80 % of the outer height falls above the list
    const auto g = calcularLayout(m);
    ASSERT_TRUE(g);
    const auto& c = g->controles;
    ASSERT_LT(c[indice(Controle::Label10)].y, c[indice(Controle::List1)].y);
    EXPECT_NEAR(c[indice(Controle::Label4)].h, 11850.0 * fatorAltura(13), 1e-9);
}

TEST(Layout, MinimisedWindowIsLeftAlone)
{
    // Either side being zero is enough for an empty result, so each is tried alone.
    for (auto [sw, sh] : {std::pair{0.0, 741.0}, {1165.0, 0.0}}) {
        Medidas m = referencia();
        m.SW = sw;
        m.SH = sh;
        EXPECT_FALSE(calcularLayout(m));
    }
}

}  // namespace
