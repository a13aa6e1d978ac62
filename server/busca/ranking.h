#pragma once

#include "server/busca/acervo.h"
#include "server/busca/criterio.h"

#include <cstddef>
#include <span>
#include <vector>

namespace servidor {

// One pool of a contest already played.
struct Apuracao final {
    std::uint32_t loterica = 0;
    Mascara colunas = 0;
    Mascara resultado = 0;       // one bit per match with a result: the column that won
    std::int64_t investido = 0;  // centavos: price per share times shares sold
};

inline constexpr std::size_t tamanhoRanking = 50;

// Secos: matches played on one column only, and that column won.
// Pontos: matches whose winning column the pool played.
int pontuar(Mascara colunas, Mascara resultado, Criterio criterio);

// Best first: more points, then more invested, then the shop's place in
// the list of shops. Shops without pools in past contests are left out.
std::vector<Classificacao> classificar(std::span<const Apuracao> apuracoes, Criterio criterio,
                                       std::size_t limite = tamanhoRanking);

}  // namespace servidor
