#pragma once

#include <string>
#include <variant>

namespace servidor {

// A reason in Portuguese, one line, fit to be shown to the player as is.
struct Erro final {
    std::string motivo;
};

template <class T> using OuErro = std::variant<T, Erro>;

template <class T> bool ehErro(const OuErro<T>& r)
{
    return std::holds_alternative<Erro>(r);
}

}  // namespace servidor
