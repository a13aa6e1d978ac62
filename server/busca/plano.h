#pragma once

#include "server/busca/fatias.h"
#include "server/busca/filtro.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace servidor {

inline constexpr int maiorTolerancia = 5;

// A slice as a search reads it: as it is, or turned over where its bit must be clear.
struct FatiaFixa final {
    const std::uint64_t* fatia = nullptr;
    std::uint64_t inverter = 0;
};

// The slices a search reads, by what it asks of them. The lists of
// tolerated slices are padded to whole groups with the slice of the pools
// there are, which changes nothing: every pool has it set, and the words
// past the last pool are refused already.
struct Plano final {
    std::vector<FatiaFixa> fixas;                // a pool must match every one; the pools there are first
    std::vector<const std::uint64_t*> triplos;   // a miss where the bit is clear
    std::vector<const std::uint64_t*> amarelos;  // rows with one yellow: likewise
    // Rows with several yellows, a miss unless all are set; a third place
    // left over repeats the first.
    std::vector<std::array<const std::uint64_t*, 3>> amarelosJuntos;
    int toleranciaTriplos = 0;
    int toleranciaAmarelos = 0;
};

// Slices read in one pass over a block: the block's running result goes to
// and from memory once for each group rather than once for each slice.
inline constexpr std::size_t fixasPorPassada = 4;
inline constexpr std::size_t faltasPorPassada = 2;

// What a search reads (none of it when the filter is impossible), with each
// tolerance cut to the rows it covers.
Plano planejar(const Fatias& fatias, const Filtro& filtro);

}  // namespace servidor
