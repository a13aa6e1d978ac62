// The scan over stores of several blocks of slices: what it lists, how the
// search's list is cut, and the pools at the edges of the blocks.

#include "server/base/aleatorio.h"
#include "server/busca/busca.h"
#include "server/busca/fatias.h"
#include "server/busca/filtro.h"
#include "server/busca/palpite.h"
#include "tests/server/apoio.h"
#include "tests/server/busca/modelo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using namespace servidor;
using teste::colunas;
using teste::mat;

namespace {

using Lista = std::vector<std::pair<std::uint32_t, int>>;  // a pool's place and its misses

Lista lista(const std::vector<Achado>& achados)
{
    Lista l;
    for (const Achado& a : achados)
        l.emplace_back(a.bolao, a.erros);
    return l;
}

// What a search lists under the rule: fewest misses first, then the order
// of the pools; the first `limite`.
Lista cortada(Lista todos, std::size_t limite)
{
    std::stable_sort(todos.begin(), todos.end(), [](const auto& x, const auto& y) { return x.second < y.second; });
    todos.resize(std::min(limite, todos.size()));
    return todos;
}

Filtro filtroDe(const std::string& texto, int tp, int ap)
{
    return montarFiltro(std::get<Palpite>(lerPalpite(texto)), tp, ap);
}

TEST(Varredura, VariosBlocosConcordamComARegra)
{
    Aleatorio sorte(11);
    constexpr std::size_t bloco = 64 * palavrasPorBloco;
    std::size_t cortadas = 0;
    // Stores that end inside a word, inside the first block, and inside the
    // fourth, after three whole ones.
    for (const std::size_t boloes : {std::size_t{1}, std::size_t{150}, bloco - 70, 3 * bloco + 77}) {
        std::vector<Mascara> mascaras;
        for (std::size_t k = 0; k < boloes; ++k)
            mascaras.push_back(comTriplos(teste::bolaoSorteado(sorte)));
        const Fatias fatias(mascaras);
        for (int rodada = 0; rodada < 80; ++rodada) {
            const std::string texto = teste::palpiteSorteado(sorte);
            const Palpite p = std::get<Palpite>(lerPalpite(texto));
            const int tp = sorte.entre(0, 5), ap = sorte.entre(0, 5);
            SCOPED_TRACE(std::to_string(boloes) + " bolões, " + texto + " tp " + std::to_string(tp) + " ap "
                         + std::to_string(ap));
            const Filtro f = montarFiltro(p, tp, ap);
            Lista esperados;
            for (std::size_t k = 0; k < boloes; ++k)
                if (const auto e = teste::errosDiretos(p, tp, ap, mascaras[k]))
                    esperados.emplace_back(std::uint32_t(k), *e);
            ASSERT_EQ(lista(filtrar(fatias, f)), esperados);
            // Limits that cut the list at every count of misses, and none.
            for (const std::size_t limite :
                 {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{60}, maximoLinhas, boloes}) {
                SCOPED_TRACE("limite " + std::to_string(limite));
                const Encontrados e = selecionar(fatias, f, limite);
                EXPECT_EQ(e.cabem, esperados.size());
                ASSERT_EQ(lista(e.achados), cortada(esperados, limite));
                cortadas += esperados.size() > limite && limite > 0;
            }
        }
    }
    EXPECT_GT(cortadas, 100u);  // the draw must reach lists that the limit cuts
}

// Searches that every pool of "1" everywhere fits, with that many misses.
struct TodosCabem {
    const char* nome;
    std::string pick;
    int tp;
    int ap;
    int erros;
};

TEST(Varredura, NenhumBolaoAlemDoUltimo)
{
    const TodosCabem buscas[] = {
        {"sem marcas", mat({}), 0, 0, 0},
        {"seco e vermelho", mat({{0, "1,"}, {5, "XR"}}), 0, 0, 0},
        {"triplo tolerado", mat({{0, "1,X,2,"}}), 1, 0, 1},
        {"amarelos tolerados", mat({{2, "XA"}, {3, "1AXA"}}), 0, 2, 2},
        {"triplos e amarelos", mat({{0, "1,X,2,"}, {1, "1,X,2,"}, {2, "2A"}, {3, "1A"}}), 5, 5, 3},
    };
    for (const std::size_t boloes : {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65},
                                     64 * palavrasPorBloco - 1, 64 * palavrasPorBloco, 64 * palavrasPorBloco + 1}) {
        const std::vector<Mascara> mascaras(boloes, comTriplos(colunas({})));
        const Fatias fatias(mascaras);
        for (const TodosCabem& b : buscas) {
            SCOPED_TRACE(std::string(b.nome) + ", " + std::to_string(boloes) + " bolões");
            const Filtro f = filtroDe(b.pick, b.tp, b.ap);
            Lista esperados;
            for (std::size_t k = 0; k < boloes; ++k)
                esperados.emplace_back(std::uint32_t(k), b.erros);
            EXPECT_EQ(lista(filtrar(fatias, f)), esperados);
            const Encontrados e = selecionar(fatias, f, maximoLinhas);
            EXPECT_EQ(e.cabem, boloes);
            EXPECT_EQ(lista(e.achados), cortada(esperados, maximoLinhas));
        }
    }
}

TEST(Varredura, BoloesNasBordasDosBlocos)
{
    // Two blocks and one pool: those that fit sit at the first and last
    // word and bit of each, the rest play "2" in row 0. Row 1 gives every
    // other one a missed triple.
    constexpr std::size_t bloco = 64 * palavrasPorBloco;
    const std::size_t lugares[] = {0, 63, 64, bloco - 1, bloco, 2 * bloco - 1, 2 * bloco};
    std::vector<Mascara> mascaras(2 * bloco + 1, comTriplos(colunas({{0, "2"}})));
    Lista esperados;
    for (std::size_t i = 0; i < std::size(lugares); ++i) {
        mascaras[lugares[i]] = comTriplos(colunas({{1, i % 2 ? "1" : "1X2"}}));
        esperados.emplace_back(std::uint32_t(lugares[i]), int(i % 2));
    }
    const Fatias fatias(mascaras);
    const Filtro f = filtroDe(mat({{0, "1,"}, {1, "1,X,2,"}}), 1, 0);
    EXPECT_EQ(lista(filtrar(fatias, f)), esperados);
    for (const std::size_t limite : {std::size_t{3}, std::size_t{5}, maximoLinhas}) {
        const Encontrados e = selecionar(fatias, f, limite);
        EXPECT_EQ(e.cabem, std::size(lugares));
        EXPECT_EQ(lista(e.achados), cortada(esperados, limite)) << "limite " << limite;
    }
}

}  // namespace
