#pragma once

#include "server/busca/mascara.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace servidor {

// Every bit that a pool's mask (in comTriplos() form) can carry.
inline constexpr int bitsPorMascara = inicioDosTriplos + jogosPorConcurso;

// The scan reads the slices a block of words at a time; each slice is laid
// out to whole blocks, the words past the last pool clear.
inline constexpr std::size_t palavrasPorBloco = 64;

// The pools' masks turned sideways: slice b holds bit b of every mask, 64
// pools to a word. A search then reads only the slices it asks about and
// judges 64 pools with one operation, where a scan of whole masks reads
// every byte of every pool.
class Fatias final {
public:
    Fatias() = default;
    explicit Fatias(std::span<const Mascara> mascaras);

    std::size_t boloes() const { return boloes_; }
    // The words that hold pools, and the blocks that hold those words.
    std::size_t palavras() const { return palavras_; }
    std::size_t blocos() const { return blocos_; }
    // Pool i is bit i % 64 of word i / 64.
    const std::uint64_t* fatia(int bit) const { return bits_.data() + std::size_t(bit) * blocos_ * palavrasPorBloco; }
    // A set bit for every pool there is: the last word may not be full.
    const std::uint64_t* existentes() const { return fatia(bitsPorMascara); }

private:
    std::size_t boloes_ = 0;
    std::size_t palavras_ = 0;
    std::size_t blocos_ = 0;
    std::vector<std::uint64_t> bits_;
};

}  // namespace servidor
