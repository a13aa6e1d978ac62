#include "server/busca/fatias.h"

#include <algorithm>
#include <array>

namespace servidor {

namespace {

using Bloco = std::array<std::uint64_t, 64>;

// Bit j of word i becomes bit i of word j: 64 pools' masks turned into 64
// slice words in six rounds of swaps, instead of one write per set bit.
void transpor(Bloco& a)
{
    std::uint64_t m = 0x00000000FFFFFFFFull;
    for (int j = 32; j != 0; j >>= 1, m ^= m << j) {
        for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
            const std::uint64_t t = ((a[std::size_t(k)] >> j) ^ a[std::size_t(k | j)]) & m;
            a[std::size_t(k)] ^= t << j;
            a[std::size_t(k | j)] ^= t;
        }
    }
}

}  // namespace

Fatias::Fatias(std::span<const Mascara> mascaras)
    : boloes_(mascaras.size()), palavras_((mascaras.size() + 63) / 64),
      blocos_((palavras_ + palavrasPorBloco - 1) / palavrasPorBloco),
      bits_(std::size_t(bitsPorMascara + 1) * blocos_ * palavrasPorBloco)
{
    static_assert(bitsPorMascara + 1 <= 64, "a mask and its presence bit fit one word");
    const Mascara todos = (Mascara{1} << bitsPorMascara) - 1;
    for (std::size_t w = 0; w < palavras_; ++w) {
        Bloco bloco{};
        const std::size_t primeiro = w * 64;
        const std::size_t quantos = std::min<std::size_t>(64, mascaras.size() - primeiro);
        for (std::size_t k = 0; k < quantos; ++k)
            bloco[k] = (mascaras[primeiro + k] & todos) | (Mascara{1} << bitsPorMascara);
        transpor(bloco);
        for (int b = 0; b <= bitsPorMascara; ++b)
            bits_[std::size_t(b) * blocos_ * palavrasPorBloco + w] = bloco[std::size_t(b)];
    }
}

}  // namespace servidor
