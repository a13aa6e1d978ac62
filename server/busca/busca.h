#pragma once

#include "server/busca/acervo.h"
#include "server/busca/fatias.h"
#include "server/busca/filtro.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace servidor {

struct Achado final {
    std::uint32_t bolao = 0;  // index into Acervo::boloes (from filtrar(): the pool's place in the slices)
    int erros = 0;
};

// A search lists at most this many pools; the answer then says how many more fit.
inline constexpr std::size_t maximoLinhas = 1000;

// The pools a search lists, and how many fit in all (listed or not).
struct Encontrados final {
    std::vector<Achado> achados;
    std::size_t cabem = 0;
};

// Puts the pools in the order that a search lists them, cheapest share
// first and then the older pool, and builds what the searches read and
// what their lines show of each shop.
void indexarBoloes(Acervo& acervo);

// Every pool that fits, in the order of the slices.
std::vector<Achado> filtrar(const Fatias& fatias, const Filtro& filtro);

// The first `limite` pools that fit, fewest misses first and then in the
// order of the slices, and how many fit in all: the scan keeps no more.
Encontrados selecionar(const Fatias& fatias, const Filtro& filtro, std::size_t limite);

// Fewest misses first, then the cheapest share, then the older pool.
Encontrados buscarBoloes(const Acervo& acervo, const Filtro& filtro, std::size_t limite = maximoLinhas);

// The pools of the shops whose code is the text, or whose name or city holds
// it regardless of case and accents; by shop, then by price.
Encontrados buscarPorLoterica(const Acervo& acervo, std::string_view texto, std::size_t limite = maximoLinhas);

}  // namespace servidor
