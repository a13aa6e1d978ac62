#include "board/marcacao.h"

#include "tests/board/ajuda_tabuleiro.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct Celula {
    int linha;
    Coluna coluna;
    Cor antes;
    Cor depois;
};

struct Caso {
    const char* nome;
    CoresMarcas antigas;
    CoresMarcas novas;
    std::vector<Celula> celulas;  // every other box starts white
    Cor brancasViram;             // what the white boxes end as
};

constexpr Cor azul = 0x00FF0000, amarelo = 0x0000FFFF, vermelho = 0x000000FF, verde = 0x0000FF00, estranha = 0x00123456;

const Caso casos[] = {
    {"secos e pelo menos trocados mantem o tipo de cada marca",
     coresPadrao,
     {amarelo, azul, vermelho},
     {{0, Coluna::Um, azul, amarelo},
      {0, Coluna::X, amarelo, azul},
      {0, Coluna::Dois, vermelho, vermelho},
      {13, Coluna::Um, amarelo, azul},
      {13, Coluna::Dois, azul, amarelo},
      {7, Coluna::X, estranha, estranha}},
     corBranca},
    {"contra muda e as outras ficam",
     coresPadrao,
     {azul, amarelo, verde},
     {{3, Coluna::Dois, vermelho, verde}, {4, Coluna::Um, azul, azul}, {5, Coluna::X, amarelo, amarelo}},
     corBranca},
    {"cor antiga branca repinta toda caixa branca",
     {corBranca, amarelo, vermelho},
     coresPadrao,
     {{2, Coluna::X, amarelo, amarelo}, {9, Coluna::Um, vermelho, vermelho}},
     azul},
    {"caixa que bate com secos e contra antigos vira secos",
     {azul, amarelo, azul},
     {verde, amarelo, vermelho},
     {{1, Coluna::Um, azul, verde}, {12, Coluna::Dois, azul, verde}},
     corBranca},
};

TEST(RepintarMarcas, CadaCaixaGuardaSeuTipo)
{
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Tabuleiro tabuleiro;
        for (const Celula& c : caso.celulas)
            tabuleiro.pintar(c.linha, c.coluna, c.antes);

        repintarMarcas(tabuleiro, caso.antigas, caso.novas);

        for (int linha = 0; linha < linhasTabuleiro; ++linha) {
            for (Coluna coluna : colunasTabuleiro) {
                Cor esperada = caso.brancasViram;
                for (const Celula& c : caso.celulas)
                    if (c.linha == linha && c.coluna == coluna)
                        esperada = c.depois;
                EXPECT_EQ(tabuleiro.cor(linha, coluna), esperada)
                    << "linha " << linha << ", coluna " << static_cast<int>(coluna);
            }
        }
    }
}

// Column 1 of every row first, then X, then 2; white boxes are not repainted.
TEST(RepintarMarcas, OrdemDasCaixasRepintadas)
{
    using Pintura = std::pair<int, Coluna>;
    Tabuleiro tabuleiro = tabuleiroCom({{1, Coluna::Dois, Marca::Seco},
                                        {13, Coluna::Um, Marca::Contra},
                                        {2, Coluna::X, Marca::PeloMenos},
                                        {0, Coluna::Um, Marca::Seco}},
                                       coresPadrao);
    std::vector<Pintura> pinturas;
    tabuleiro.aoPintar = [&](int linha, Coluna coluna) { pinturas.emplace_back(linha, coluna); };

    repintarMarcas(tabuleiro, coresPadrao, {verde, amarelo, vermelho});

    EXPECT_EQ(pinturas, (std::vector<Pintura>{{0, Coluna::Um}, {13, Coluna::Um}, {2, Coluna::X}, {1, Coluna::Dois}}));
}

}  // namespace
