#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace servidor {

inline constexpr int jogosPorConcurso = 14;

// The 14 rows of a bet in one integer: bit 3 * j + c is column c of row j,
// with c = 0 for "1", 1 for "X" and 2 for "2".
using Mascara = std::uint64_t;

// Three bits, one per column, in the same order.
using Colunas = unsigned;

inline constexpr Colunas coluna1 = 1, colunaX = 2, coluna2 = 4, todasColunas = 7;

constexpr Mascara baseDasLinhas()
{
    Mascara m = 0;
    for (int j = 0; j < jogosPorConcurso; ++j)
        m |= Mascara{1} << (3 * j);
    return m;
}

inline constexpr Mascara bitsDasLinhas = baseDasLinhas() * 7;

// In memory a pool's mask also carries, at bit 42 + j, whether row j is a
// triple, so that a search counts missed triples without folding rows.
inline constexpr int inicioDosTriplos = 3 * jogosPorConcurso;
Mascara comTriplos(Mascara m);

constexpr Colunas colunasDoJogo(Mascara m, int jogo)
{
    return Colunas((m >> (3 * jogo)) & 7);
}
constexpr Mascara noJogo(Colunas c, int jogo)
{
    return Mascara{c} << (3 * jogo);
}

// The lowest bit of each row that has any bit of x set.
constexpr Mascara linhasComAlgum(Mascara x)
{
    return (x | (x >> 1) | (x >> 2)) & baseDasLinhas();
}

// The lowest bit of each row that plays all three columns, exactly two, or
// exactly one: a row's three bits brought to one place and compared there,
// so that a count over the 14 rows is one count of bits.
constexpr Mascara linhasComTres(Mascara x)
{
    return x & (x >> 1) & (x >> 2) & baseDasLinhas();
}
constexpr Mascara linhasComDuas(Mascara x)
{
    const Mascara a = x & baseDasLinhas(), b = (x >> 1) & baseDasLinhas(), c = (x >> 2) & baseDasLinhas();
    return ((a & b) | (a & c) | (b & c)) & ~(a & b & c);
}
constexpr Mascara linhasComUma(Mascara x)
{
    const Mascara a = x & baseDasLinhas(), b = (x >> 1) & baseDasLinhas(), c = (x >> 2) & baseDasLinhas();
    return (a ^ b ^ c) & ~(a & b & c);
}

// Every row plays at least one column and no bit lies outside the 14 rows.
bool mascaraValida(Mascara m);
int contarDuplos(Mascara m);
int contarTriplos(Mascara m);

// "1", "X", "2", "1X", "12", "X2", "1X2", in any order, x in either case.
std::optional<Colunas> lerColunas(std::string_view texto);
// The canonical text of a non-empty set, columns in the order 1, X, 2.
std::string textoColunas(Colunas c);

// The 14 texts of a pool's matches, as stored and imported.
std::optional<Mascara> mascaraDeTextos(std::span<const std::string> textos);

}  // namespace servidor
