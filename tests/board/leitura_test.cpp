// The names a screen reader hears for the boxes: the kind read from the
// colour as the pick text reads it, so that what the player hears is what a
// search sends.
#include "board/leitura.h"
#include "board/palpites.h"

#include "tests/board/ajuda_tabuleiro.h"
#include "tests/common/impressao_qt.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The cases count on these being the Seco, PeloMenos and Contra colours of coresPadrao, in that
// order.
constexpr Cor azul = 0x00FF0000;
constexpr Cor amarelo = 0x0000FFFF;
constexpr Cor vermelho = 0x000000FF;

TEST(Leitura, NomeDaCaixaComAMarcaQueAPesquisaEnvia)
{
    const struct {
        const char* nome;
        CoresMarcas cores;
        Cor cor;
        // Rows count from 0 and the spoken name from 1, so row 13 is read as "jogo 14".
        int linha;
        Coluna coluna;
        // An empty name takes its comma with it, as in "jogo 11, coluna 1: contra".
        QString quem;
        QString esperado;
    } casos[] = {
        {"unmarked", coresPadrao, corBranca, 0, Coluna::Um, u"Vila Nova"_s,
         u"jogo 1, coluna 1, Vila Nova: sem marca"_s},
        {"seco on X", coresPadrao, azul, 2, Coluna::X, u"empate"_s, u"jogo 3, coluna X, empate: seco"_s},
        {"pelo menos", coresPadrao, amarelo, 13, Coluna::Dois, u"Grêmio"_s, u"jogo 14, coluna 2, Grêmio: pelo menos"_s},
        {"contra, no team named", coresPadrao, vermelho, 10, Coluna::Um, QString(), u"jogo 11, coluna 1: contra"_s},
        {"a colour of no kind", coresPadrao, 0x00123456, 4, Coluna::X, u"empate"_s,
         u"jogo 5, coluna X, empate: sem marca"_s},
        {"secos = contra: read as contra, as the search sends it",
         {azul, amarelo, azul},
         azul,
         0,
         Coluna::Um,
         u"A"_s,
         u"jogo 1, coluna 1, A: contra"_s},
        {"pelo menos white: every white box reads as pelo menos",
         {azul, corBranca, vermelho},
         corBranca,
         0,
         Coluna::Dois,
         u"B"_s,
         u"jogo 1, coluna 2, B: pelo menos"_s},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The colour is turned into a kind first, and nomeDaCaixa only puts that kind into words
        // without seeing the theme. A colour shared by kinds is therefore settled in marcaLida,
        // where Contra wins over Seco, and a colour of no kind comes out as "sem marca".
        EXPECT_EQ(nomeDaCaixa(caso.linha, caso.coluna, marcaLida(caso.cor, caso.cores), caso.quem), caso.esperado);
    }
}

}  // namespace
