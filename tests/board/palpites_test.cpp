#include "board/palpites.h"

#include "tests/board/ajuda_tabuleiro.h"
#include "tests/common/impressao_qt.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using enum Marca;

const QString vazia = u"CRLF"_s;

Tabuleiro quatorzeTriplos()
{
    Tabuleiro tabuleiro;
    for (int linha = 0; linha < linhasTabuleiro; ++linha)
        pintarLinha(tabuleiro, linha, {Seco, Seco, Seco}, coresPadrao);
    return tabuleiro;
}

struct Caso {
    const char* nome;
    std::function<Tabuleiro()> tabuleiro;
    CoresMarcas cores;
    QString esperado;
};

TEST(Palpites, Codificacao)
{
    const Caso casos[] = {
        {"tabuleiro vazio", [] { return Tabuleiro(); }, coresPadrao, vazia.repeated(14)},
        {"os tres tipos nas primeiras linhas",
         [] {
             return tabuleiroCom(
                 {{0, Coluna::Um, Seco}, {0, Coluna::X, Seco}, {1, Coluna::Dois, PeloMenos}, {2, Coluna::X, Contra}},
                 coresPadrao);
         },
         coresPadrao, u"1,X,CRLF2ACRLFXRCRLF"_s + vazia.repeated(11)},
        {"pelo menos e contra nas colunas 1 e 2",
         [] {
             return tabuleiroCom({{4, Coluna::Um, PeloMenos}, {5, Coluna::Dois, Contra}, {6, Coluna::Um, Contra}},
                                 coresPadrao);
         },
         coresPadrao, vazia.repeated(4) + u"1ACRLF2RCRLF1RCRLF"_s + vazia.repeated(7)},
        {"triplo na linha 13",
         [] {
             return tabuleiroCom({{13, Coluna::Um, Seco}, {13, Coluna::X, Seco}, {13, Coluna::Dois, Seco}},
                                 coresPadrao);
         },
         coresPadrao, vazia.repeated(13) + u"1,X,2,CRLF"_s},
        {"quatorze triplos", quatorzeTriplos, coresPadrao, u"1,X,2,CRLF"_s.repeated(14)},
        {"cor fora do tema nao escreve nada",
         [] {
             Tabuleiro t;
             t.pintar(0, Coluna::X, 0x00123456);
             return t;
         },
         coresPadrao, vazia.repeated(14)},
        {"contra igual a secos: seco na coluna 1 sai como contra",
         [] {
             return tabuleiroCom({{0, Coluna::Um, Seco}}, {0x00FF0000, 0x0000FFFF, 0x00FF0000});
         },
         {0x00FF0000, 0x0000FFFF, 0x00FF0000},
         u"1RCRLF"_s + vazia.repeated(13)},
        {"pelo menos branco: toda celula vazia sai como pelo menos",
         [] {
             return tabuleiroCom({{0, Coluna::X, Seco}}, {0x00FF0000, corBranca, 0x000000FF});
         },
         {0x00FF0000, corBranca, 0x000000FF},
         u"1AX,2ACRLF"_s + u"1AXA2ACRLF"_s.repeated(13)},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(codificarPalpites(caso.tabuleiro(), caso.cores), caso.esperado);
    }
}

}  // namespace
