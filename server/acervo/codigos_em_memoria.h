#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace servidor {

// The pools of one contest that have a code, by shop and code, for as long
// as an import writes them without the store's index on the two. Each takes
// eight bytes: its id, as a distance from the first id, beside half of a
// hash of its shop and code. Two pools may share that half, so the caller
// reads a pool back to be sure it is the one asked for.
class CodigosEmMemoria final {
public:
    // For ids from `primeiroId` on.
    explicit CodigosEmMemoria(std::int64_t primeiroId) : primeiro_(primeiroId) {}

    static std::uint32_t hash(std::string_view loterica, std::string_view codigo);

    // False when `id` is too far from the first one to be held.
    bool cabe(std::int64_t id) const
    {
        return id >= primeiro_ && std::uint64_t(id - primeiro_) < std::uint64_t{0xffffffff};
    }
    // `id` must fit.
    void acrescentar(std::uint32_t hash, std::int64_t id);

    // The first id of `hash` that `eEste` takes, trying them in turn.
    template <class Conferir> std::optional<std::int64_t> procurar(std::uint32_t hash, Conferir&& eEste) const
    {
        if (vagas_.empty())
            return std::nullopt;
        const std::size_t fim = vagas_.size() - 1;
        for (std::size_t i = hash & fim;; i = (i + 1) & fim) {
            const std::uint64_t v = vagas_[i];
            if (v == 0)
                return std::nullopt;
            if (std::uint32_t(v >> 32) == hash) {
                const std::int64_t id = primeiro_ + std::int64_t(v & 0xffffffff) - 1;
                if (eEste(id))
                    return id;
            }
        }
    }

    std::size_t tamanho() const { return ocupadas_; }

private:
    void por(std::uint64_t valor);
    void crescer();

    std::int64_t primeiro_;
    // The hash in the high half, the distance from the first id plus one in
    // the low one: 0 marks a free place.
    std::vector<std::uint64_t> vagas_;
    std::size_t ocupadas_ = 0;
};

}  // namespace servidor
