#include "server/base/aleatorio.h"

#include <numeric>

namespace servidor {

std::uint64_t Aleatorio::proximo()
{
    std::uint64_t z = (estado_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint32_t Aleatorio::abaixoDe(std::uint32_t n)
{
    return std::uint32_t(((proximo() >> 32) * n) >> 32);
}

int Aleatorio::entre(int minimo, int maximo)
{
    return minimo + int(abaixoDe(std::uint32_t(maximo - minimo + 1)));
}

bool Aleatorio::chance(int porCento)
{
    return int(abaixoDe(100)) < porCento;
}

std::size_t Aleatorio::ponderado(std::span<const int> pesos)
{
    const int total = std::accumulate(pesos.begin(), pesos.end(), 0);
    int sorteio = int(abaixoDe(std::uint32_t(total)));
    for (std::size_t i = 0; i < pesos.size(); ++i) {
        if (sorteio < pesos[i])
            return i;
        sorteio -= pesos[i];
    }
    return pesos.size() - 1;
}

}  // namespace servidor
