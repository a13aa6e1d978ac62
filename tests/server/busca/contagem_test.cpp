// The counts over the 14 rows, each one count of bits (with the
// processor's instruction where it has one), against the count row by row.

#include "server/base/aleatorio.h"
#include "server/busca/mascara.h"
#include "server/busca/ranking.h"
#include "tests/server/busca/modelo.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

using namespace servidor;

namespace {

struct PorLinha final {
    int uma = 0, duas = 0, tres = 0;
};

PorLinha contarLinhaALinha(Mascara m)
{
    PorLinha n;
    for (int j = 0; j < jogosPorConcurso; ++j) {
        const int c = std::popcount(colunasDoJogo(m, j));
        n.uma += c == 1;
        n.duas += c == 2;
        n.tres += c == 3;
    }
    return n;
}

// Every row with each of its eight states while the others hold every
// column or none, then masks drawn at random; each with the bits the rows
// leave (the triple signs in memory, and any above) clear and set.
std::vector<Mascara> mascaras()
{
    std::vector<Mascara> v;
    for (int j = 0; j < jogosPorConcurso; ++j)
        for (Colunas c = 0; c < 8; ++c)
            for (const Mascara resto : {Mascara{0}, bitsDasLinhas})
                v.push_back((resto & ~noJogo(todasColunas, j)) | noJogo(c, j));
    Aleatorio sorte(42);
    for (int i = 0; i < 20000; ++i)
        v.push_back(i % 2 ? comTriplos(teste::bolaoSorteado(sorte)) : sorte.proximo() & bitsDasLinhas);
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n; ++i)
        v.push_back(v[i] | ~bitsDasLinhas);
    return v;
}

TEST(Contagem, TriplosDuplosESecosComoLinhaALinha)
{
    for (const Mascara m : mascaras()) {
        SCOPED_TRACE(m);
        const PorLinha esperado = contarLinhaALinha(m);
        ASSERT_EQ(contarTriplos(m), esperado.tres);
        ASSERT_EQ(contarDuplos(m), esperado.duas);
        ASSERT_EQ(std::popcount(linhasComUma(m)), esperado.uma);
        ASSERT_EQ(std::popcount(linhasComTres(m)), esperado.tres);
        ASSERT_EQ(std::popcount(linhasComDuas(m)), esperado.duas);
    }
}

TEST(Contagem, PontosDoRankingComoLinhaALinha)
{
    Aleatorio sorte(7);
    const std::vector<Mascara> todas = mascaras();
    for (std::size_t i = 0; i < todas.size(); ++i) {
        const Mascara colunas = todas[i] & bitsDasLinhas;
        // One winning column a match, or none where it was annulled.
        Mascara resultado = 0;
        for (int j = 0; j < jogosPorConcurso; ++j)
            if (!sorte.chance(10))
                resultado |= noJogo(Colunas(1u << sorte.abaixoDe(3)), j);
        int secos = 0, pontos = 0;
        for (int j = 0; j < jogosPorConcurso; ++j) {
            const Colunas c = colunasDoJogo(colunas, j), r = colunasDoJogo(resultado, j);
            secos += std::popcount(c) == 1 && (c & r);
            pontos += (c & r) != 0;
        }
        SCOPED_TRACE(std::to_string(colunas) + " " + std::to_string(resultado));
        ASSERT_EQ(pontuar(colunas, resultado, Criterio::secos), secos);
        ASSERT_EQ(pontuar(colunas, resultado, Criterio::pontos), pontos);
        // The ranking counts the same as each pool's score, summed by shop.
        const std::vector<Apuracao> um{{0, colunas, resultado, 100}};
        ASSERT_EQ(classificar(um, Criterio::secos).front().pontos, secos);
        ASSERT_EQ(classificar(um, Criterio::pontos).front().pontos, pontos);
    }
}

}  // namespace
