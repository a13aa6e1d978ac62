#pragma once

#include <cstdint>
#include <span>

namespace servidor {

// splitmix64: the same numbers from the same seed on every platform and
// standard library, which std::uniform_int_distribution does not promise.
class Aleatorio final {
public:
    explicit Aleatorio(std::uint64_t semente) : estado_(semente) {}

    std::uint64_t proximo();
    std::uint32_t abaixoDe(std::uint32_t n);  // 0 to n - 1; n > 0
    int entre(int minimo, int maximo);        // both included
    bool chance(int porCento);
    std::size_t ponderado(std::span<const int> pesos);  // an index, likelier where the weight is larger

private:
    std::uint64_t estado_;
};

}  // namespace servidor
