#pragma once

// A body sent in chunks, read strictly and thrown away: the server's requests
// carry no body, so only where it ends matters. A chunk size that is not
// plain hex or passes the bound, an extension or trailer past its bound, or
// a line not ended by CR LF (or a bare LF, as in heads) refuses the request
// at once.

#include "server/http/enquadramento.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace servidor {

class LeitorDePedacos final {
public:
    explicit LeitorDePedacos(std::size_t corpoMaximo) : corpoMaximo_(corpoMaximo) {}

    struct Passo final {
        std::size_t consumidos = 0;
        bool fim = false;               // the body's last byte was read: the request is whole
        std::optional<Recusa> recusa;  // refused: the connection ends after the answer
    };
    Passo continuar(std::string_view dados);

    static constexpr std::size_t extensaoMaxima = 1024;  // of one chunk's size line
    static constexpr std::size_t trailerMaximo = 8192;   // of all trailer lines

private:
    enum class Estado { tamanho, depoisDoTamanho, extensao, fimDoTamanho, dados, crDosDados, lfDosDados, trailer };
    std::optional<Recusa> byte(char c);
    std::optional<Recusa> fimDaLinhaDoTamanho();

    std::size_t corpoMaximo_;
    Estado estado_ = Estado::tamanho;
    std::uint64_t tamanho_ = 0, faltam_ = 0, total_ = 0;
    unsigned digitos_ = 0;
    std::size_t linha_ = 0;  // bytes of the size line so far
    bool terminou_ = false;
    std::string trailer_;  // the trailer line being read
    std::size_t trailerLido_ = 0;
};

}  // namespace servidor
