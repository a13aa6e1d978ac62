#include "search/geometria_form2.h"

#include <gtest/gtest.h>

namespace {

TEST(GeometriaForm2, ThreeQuartersOfTheScreenAndTheListInside)
{
    // 1920 x 1080 pixels at 15 twips per pixel.
    const GeometriaForm2 g = tamanhoJanelaForm2(28800, 16200);
    EXPECT_DOUBLE_EQ(g.larguraJanela, 21600);
    EXPECT_DOUBLE_EQ(g.alturaJanela, 12150);
    EXPECT_DOUBLE_EQ(g.listaEsquerda, 864);
    EXPECT_DOUBLE_EQ(g.listaTopo, 486);
    EXPECT_DOUBLE_EQ(g.listaLargura, 19872);
    EXPECT_DOUBLE_EQ(g.listaAltura, 11178);
}

TEST(GeometriaForm2, ListFollowsTheSizeReadBack)
{
    // When the platform gives the window another size, the list follows what was read.
    const GeometriaForm2 g = posicionarListaForm2(tamanhoJanelaForm2(28800, 16200), 20000, 10000);
    EXPECT_DOUBLE_EQ(g.listaEsquerda, 800);
    EXPECT_DOUBLE_EQ(g.listaTopo, 400);
    EXPECT_DOUBLE_EQ(g.listaLargura, 18400);
    EXPECT_DOUBLE_EQ(g.listaAltura, 9200);
}

}  // namespace
