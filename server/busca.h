#pragma once

#include "server/acervo.h"
#include "server/filtro.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace servidor {

struct Achado final {
    std::uint32_t bolao = 0;  // index into Acervo::boloes
    int erros = 0;
};

// An answer longer than this is cut silently: every line must stay a result.
inline constexpr std::size_t maximoLinhas = 1000;

// Every pool that fits, in the order of the masks (in comTriplos() form).
std::vector<Achado> filtrar(std::span<const Mascara> mascaras, const Filtro& filtro);

// Fewest misses first, then the cheapest share, then the older pool; only
// the first `limite` are kept.
void ordenar(std::vector<Achado>& achados, std::span<const Bolao> boloes, std::size_t limite);

std::vector<Achado> buscarBoloes(const Acervo& acervo, const Filtro& filtro,
                                 std::size_t limite = maximoLinhas);

// The pools of the shops whose code is the text, or whose name or city holds
// it regardless of case and accents; by shop, then by price.
std::vector<Achado> buscarPorLoterica(const Acervo& acervo, std::string_view texto,
                                      std::size_t limite = maximoLinhas);

}  // namespace servidor
