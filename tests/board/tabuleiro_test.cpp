#include "board/tabuleiro.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Pintura = std::pair<int, Coluna>;

TEST(Tabuleiro, ComecaTodoBranco)
{
    const Tabuleiro tabuleiro;
    for (int linha = 0; linha < linhasTabuleiro; ++linha)
        for (Coluna coluna : {Coluna::Um, Coluna::X, Coluna::Dois})
            EXPECT_EQ(tabuleiro.cor(linha, coluna), corBranca) << linha;
}

TEST(Tabuleiro, PintarGuardaACorSoNaquelaCaixaEAvisaSempre)
{
    Tabuleiro tabuleiro;
    std::vector<Pintura> pinturas;
    tabuleiro.aoPintar = [&](int linha, Coluna coluna) {
        // The notice comes after the colour is stored, so a repaint shows the new one.
        EXPECT_EQ(tabuleiro.cor(linha, coluna), 0x00123456);
        pinturas.emplace_back(linha, coluna);
    };
    tabuleiro.pintar(13, Coluna::X, 0x00123456);
    tabuleiro.pintar(13, Coluna::X, 0x00123456);  // same colour: still repainted

    EXPECT_EQ(pinturas, (std::vector<Pintura>{{13, Coluna::X}, {13, Coluna::X}}));
    EXPECT_EQ(tabuleiro.cor(13, Coluna::Um), corBranca);
    EXPECT_EQ(tabuleiro.cor(13, Coluna::Dois), corBranca);
    EXPECT_EQ(tabuleiro.cor(12, Coluna::X), corBranca);
    EXPECT_EQ(tabuleiro.cor(0, Coluna::X), corBranca);
}

TEST(Tabuleiro, LinhasForaDoTabuleiroSaoIgnoradas)
{
    Tabuleiro tabuleiro;
    int avisos = 0;
    tabuleiro.aoPintar = [&](int, Coluna) { ++avisos; };
    for (int linha : {-1, linhasTabuleiro, 1000}) {
        tabuleiro.pintar(linha, Coluna::Um, 0x00FF0000);
        EXPECT_EQ(tabuleiro.cor(linha, Coluna::Um), corBranca) << linha;
    }
    EXPECT_EQ(avisos, 0);
    EXPECT_EQ(tabuleiro.cor(0, Coluna::Um), corBranca);
    EXPECT_EQ(tabuleiro.cor(linhasTabuleiro - 1, Coluna::Um), corBranca);
}

TEST(Tabuleiro, SemAoPintarNaoFalha)
{
    Tabuleiro tabuleiro;
    tabuleiro.pintar(0, Coluna::Dois, 0x000000FF);
    EXPECT_EQ(tabuleiro.cor(0, Coluna::Dois), 0x000000FF);
}

}  // namespace
