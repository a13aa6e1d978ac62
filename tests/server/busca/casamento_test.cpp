// The matching rule: which pools a pick accepts, and with how many misses.

#include "server/base/aleatorio.h"
#include "server/busca/busca.h"
#include "server/busca/fatias.h"
#include "server/busca/filtro.h"
#include "server/busca/palpite.h"
#include "tests/server/apoio.h"
#include "tests/server/busca/modelo.h"

#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <vector>

using namespace servidor;
using teste::colunas;
using teste::mat;

namespace {

Filtro filtroDe(const std::string& texto, int tp, int ap)
{
    const auto p = lerPalpite(texto);
    EXPECT_FALSE(ehErro(p)) << texto;
    return montarFiltro(ehErro(p) ? Palpite{} : std::get<Palpite>(p), tp, ap);
}

// Through the scan of the slices as well, which judges the rule another way.
std::optional<int> errosPelaVarredura(const Filtro& f, Mascara m)
{
    const Mascara uma[] = {comTriplos(m)};
    const auto achados = filtrar(Fatias(uma), f);
    if (achados.empty())
        return std::nullopt;
    return achados.front().erros;
}

// `pares` in rows 0, 2, ... and `impares` in rows 1, 3, ...
std::string alternadas(std::string_view pares, std::string_view impares)
{
    std::string t;
    for (int j = 0; j < jogosPorConcurso; ++j)
        t += std::string(j % 2 ? impares : pares) + "CRLF";
    return t;
}

struct Caso {
    const char* nome;
    std::string pick;
    int tp;
    int ap;
    Mascara bolao;
    std::optional<int> erros;  // nullopt: not listed
};

const Caso casos[] = {
    {"vazio aceita simples", mat({}), 0, 0, colunas({}), 0},
    {"vazio aceita triplos", mat({}), 0, 0, colunas({{0, "1X2"}, {7, "1X2"}, {13, "X2"}}), 0},
    {"azul simples igual", mat({{2, "X,"}}), 0, 0, colunas({{2, "X"}}), 0},
    {"azul simples outra coluna", mat({{2, "X,"}}), 0, 0, colunas({{2, "2"}}), std::nullopt},
    {"azul simples contra duplo", mat({{2, "X,"}}), 0, 0, colunas({{2, "1X"}}), std::nullopt},
    {"azul duplo igual", mat({{4, "1,2,"}}), 0, 0, colunas({{4, "12"}}), 0},
    {"azul duplo contra simples", mat({{4, "1,2,"}}), 0, 0, colunas({{4, "1"}}), std::nullopt},
    {"azul duplo contra triplo", mat({{4, "1,2,"}}), 0, 0, colunas({{4, "1X2"}}), std::nullopt},
    {"azul duplo contra outro duplo", mat({{4, "1,2,"}}), 0, 0, colunas({{4, "X2"}}), std::nullopt},
    {"triplo tp0 bate", mat({{9, "1,X,2,"}}), 0, 0, colunas({{9, "1X2"}}), 0},
    {"triplo tp0 falha", mat({{9, "1,X,2,"}}), 0, 0, colunas({{9, "1X"}}), std::nullopt},
    {"triplo tp1 um erro", mat({{9, "1,X,2,"}, {10, "1,X,2,"}}), 1, 0, colunas({{9, "1X2"}, {10, "2"}}), 1},
    {"triplo tp1 dois erros", mat({{9, "1,X,2,"}, {10, "1,X,2,"}}), 1, 0, colunas({{9, "1"}, {10, "2"}}), std::nullopt},
    {"triplo tp2 dois erros", mat({{9, "1,X,2,"}, {10, "1,X,2,"}}), 2, 0, colunas({{9, "1"}, {10, "2"}}), 2},
    {"amarelo simples", mat({{1, "XA"}}), 0, 0, colunas({{1, "X"}}), 0},
    {"amarelo em duplo", mat({{1, "XA"}}), 0, 0, colunas({{1, "1X"}}), 0},
    {"amarelo em triplo", mat({{1, "XA"}}), 0, 0, colunas({{1, "1X2"}}), 0},
    {"amarelo ap0 falha", mat({{1, "XA"}}), 0, 0, colunas({{1, "12"}}), std::nullopt},
    {"amarelo ap1 um erro", mat({{1, "XA"}, {2, "2A"}}), 0, 1, colunas({{1, "12"}, {2, "2"}}), 1},
    {"amarelo ap1 dois erros", mat({{1, "XA"}, {2, "2A"}}), 0, 1, colunas({{1, "12"}, {2, "1"}}), std::nullopt},
    {"dois amarelos numa linha", mat({{3, "1AXA"}}), 0, 0, colunas({{3, "1X"}}), 0},
    {"dois amarelos numa linha faltando um", mat({{3, "1AXA"}}), 0, 0, colunas({{3, "1"}}), std::nullopt},
    {"linha de dois amarelos conta um erro", mat({{3, "1AXA"}}), 0, 1, colunas({{3, "2"}}), 1},
    {"tres amarelos numa linha", mat({{3, "1AXA2A"}}), 0, 1, colunas({{3, "1X2"}}), 0},
    {"tres amarelos faltando o ultimo", mat({{3, "1AXA2A"}}), 0, 1, colunas({{3, "1X"}}), 1},
    {"tres amarelos faltando o primeiro ap0", mat({{3, "1AXA2A"}}), 0, 0, colunas({{3, "X2"}}), std::nullopt},
    {"vermelho fora", mat({{6, "2R"}}), 0, 0, colunas({{6, "1X"}}), 0},
    {"vermelho no duplo", mat({{6, "2R"}}), 0, 0, colunas({{6, "12"}}), std::nullopt},
    {"vermelho seco", mat({{6, "2R"}}), 0, 0, colunas({{6, "2"}}), std::nullopt},
    {"vermelho não tolera", mat({{6, "2R"}}), 5, 5, colunas({{6, "2"}}), std::nullopt},
    {"azul e vermelho na linha", mat({{0, "1,2R"}}), 0, 0, colunas({{0, "1"}}), 0},
    {"linha contraditória", mat({{0, "1,XA"}}), 0, 0, colunas({{0, "1"}}), std::nullopt},
    {"misto bate", mat({{0, "1,"}, {1, "XA"}, {2, "1R"}, {3, "1,X,2,"}}), 0, 0,
     colunas({{0, "1"}, {1, "X2"}, {2, "2"}, {3, "1X2"}}), 0},
    {"misto triplo e amarelo erram", mat({{0, "1,"}, {1, "XA"}, {2, "1R"}, {3, "1,X,2,"}}), 1, 1,
     colunas({{0, "1"}, {1, "2"}, {2, "2"}, {3, "X"}}), 2},
    {"misto azul obrigatório", mat({{0, "1,"}, {1, "XA"}, {3, "1,X,2,"}}), 5, 5, colunas({{0, "X"}}), std::nullopt},
    // All 14 rows tolerated, against the largest limits.
    {"catorze triplos cinco erros", alternadas("1,X,2,", "1,X,2,"), 5, 0,
     colunas(
         {{0, "1X2"}, {1, "1X2"}, {2, "1X2"}, {3, "1X2"}, {4, "1X2"}, {5, "1X2"}, {6, "1X2"}, {7, "1X2"}, {8, "1X2"}}),
     5},
    {"catorze triplos nove erros", alternadas("1,X,2,", "1,X,2,"), 5, 0,
     colunas({{0, "1X2"}, {1, "1X2"}, {2, "1X2"}, {3, "1X2"}, {4, "1X2"}}), std::nullopt},
    {"catorze amarelos catorze erros", alternadas("XA", "XA"), 0, 5, colunas({}), std::nullopt},
    {"sete triplos e sete amarelos dentro", alternadas("1,X,2,", "2A"), 4, 5,
     colunas({{1, "X2"},
              {3, "X2"},
              {4, "1X2"},
              {5, "X2"},
              {6, "1X2"},
              {7, "X2"},
              {8, "1X2"},
              {9, "X2"},
              {10, "1X2"},
              {12, "1X2"}}),
     4},
    {"sete triplos e sete amarelos fora", alternadas("1,X,2,", "2A"), 4, 5,
     colunas({{1, "X2"}, {3, "X2"}, {5, "X2"}, {7, "X2"}, {9, "X2"}, {10, "1X2"}, {11, "2"}, {12, "1X2"}, {13, "2"}}),
     std::nullopt},
};

void PrintTo(const Caso& c, std::ostream* os)
{
    *os << c.nome;
}

class Casamento : public testing::TestWithParam<Caso> {};

TEST_P(Casamento, ErrosOuFora)
{
    const Caso& c = GetParam();
    const Filtro f = filtroDe(c.pick, c.tp, c.ap);
    const int e = errosDe(f, comTriplos(c.bolao));
    EXPECT_EQ(e == semAcordo ? std::nullopt : std::optional<int>(e), c.erros);
    EXPECT_EQ(errosPelaVarredura(f, c.bolao), c.erros);
}

INSTANTIATE_TEST_SUITE_P(Regra, Casamento, testing::ValuesIn(casos), [](const auto& info) {
    std::string n;
    for (const char ch : std::string(info.param.nome))
        n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
});

TEST(Casamento, MascarasConcordamComARegraLinhaALinha)
{
    Aleatorio sorte(7);
    // Not a multiple of 64, so that the last word of the slices is not full.
    constexpr std::size_t boloes = 150;
    int aceitos = 0;
    for (int rodada = 0; rodada < 1000; ++rodada) {
        const std::string texto = teste::palpiteSorteado(sorte);
        const Palpite p = std::get<Palpite>(lerPalpite(texto));
        const int tp = sorte.entre(0, 5), ap = sorte.entre(0, 5);
        const Filtro f = montarFiltro(p, tp, ap);
        std::vector<Mascara> mascaras;
        for (std::size_t k = 0; k < boloes; ++k)
            mascaras.push_back(comTriplos(teste::bolaoSorteado(sorte)));
        std::vector<std::optional<int>> achados(boloes);
        std::optional<std::uint32_t> anterior;
        for (const Achado& a : filtrar(Fatias(mascaras), f)) {
            ASSERT_LT(a.bolao, boloes);
            ASSERT_TRUE(!anterior || *anterior < a.bolao) << "out of order";
            anterior = a.bolao;
            achados[a.bolao] = a.erros;
        }
        for (std::size_t k = 0; k < boloes; ++k) {
            const auto esperado = teste::errosDiretos(p, tp, ap, mascaras[k]);
            ASSERT_EQ(achados[k], esperado) << texto << " tp " << tp << " ap " << ap << " bolão " << k;
            const int e = errosDe(f, mascaras[k]);
            ASSERT_EQ(e == semAcordo ? std::nullopt : std::optional<int>(e), esperado) << texto;
            aceitos += esperado.has_value();
        }
    }
    EXPECT_GT(aceitos, 0);  // the draw must reach the accepting side too
}

}  // namespace
