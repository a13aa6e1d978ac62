#pragma once

// Whole answers kept for the requests asked again, within a bound of
// bytes: each loaded set has its own, made empty with it and gone with it,
// so that an answer never outlives the pools it was made from. Safe from
// every thread; the answers least recently asked for go first.

#include <array>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace servidor {

class RespostasGuardadas final {
public:
    // Enough for a few hundred of the largest answers (a thousand result
    // lines, about 120 KB) or thousands of the usual ones, and little beside
    // the set of ten million pools it sits by (about 560 MB).
    static constexpr std::size_t limitePadrao = std::size_t(32) << 20;

    explicit RespostasGuardadas(std::size_t limite = limitePadrao);

    // The answer kept for the request, or nothing.
    std::shared_ptr<const std::string> achar(std::string_view chave);
    // Keeps it, letting go of the answers least recently asked for to stay
    // within the bound; an answer larger than a share of it is not kept.
    void guardar(std::string_view chave, std::shared_ptr<const std::string> resposta);

    // What the kept answers take, their keys and bookkeeping included.
    std::size_t bytes() const;

private:
    struct Guardada final {
        std::string chave;
        std::shared_ptr<const std::string> resposta;
        std::size_t custo = 0;
    };
    // Requests spread over shares by their key, each under a lock of its
    // own, so that the threads seldom wait for one another.
    struct Parte final {
        mutable std::mutex trava;
        std::list<Guardada> porUso;  // the last asked for first
        std::unordered_map<std::string_view, std::list<Guardada>::iterator> porChave;
        std::size_t bytes = 0;
    };
    static constexpr std::size_t partes = 16;

    Parte& parteDe(std::string_view chave);

    std::size_t limitePorParte_;
    std::array<Parte, partes> partes_;
};

// A set's kept answers, as the set holds them: a copy of a set, which
// may then be changed, starts with none of its own.
class Guardadas final {
public:
    Guardadas() : p_(std::make_unique<RespostasGuardadas>()) {}
    Guardadas(const Guardadas&) : Guardadas() {}
    Guardadas& operator=(const Guardadas&)
    {
        p_ = std::make_unique<RespostasGuardadas>();
        return *this;
    }
    Guardadas(Guardadas&&) noexcept = default;
    Guardadas& operator=(Guardadas&&) noexcept = default;
    ~Guardadas() = default;

    RespostasGuardadas* operator->() const { return p_.get(); }

private:
    std::unique_ptr<RespostasGuardadas> p_;
};

}  // namespace servidor
