#include "server/fatias.h"

#include <bit>

namespace servidor {

Fatias::Fatias(std::span<const Mascara> mascaras)
    : boloes_(mascaras.size()),
      palavras_((mascaras.size() + 63) / 64),
      bits_(std::size_t(bitsPorMascara + 1) * palavras_)
{
    const Mascara todos = (Mascara{1} << bitsPorMascara) - 1;
    for (std::size_t i = 0; i < mascaras.size(); ++i) {
        const std::uint64_t bit = std::uint64_t{1} << (i % 64);
        const std::size_t palavra = i / 64;
        for (Mascara m = (mascaras[i] & todos) | (Mascara{1} << bitsPorMascara); m != 0; m &= m - 1)
            bits_[std::size_t(std::countr_zero(m)) * palavras_ + palavra] |= bit;
    }
}

}  // namespace servidor
