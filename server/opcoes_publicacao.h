#pragma once

// --publicacao A:P and --publicacao-via IP: where the shops' publishing
// listener is, and through which machine it may be reached from elsewhere.

#include "server/base/erro.h"

#include <optional>
#include <string>

namespace servidor {

struct OpcoesPublicacao final {
    std::string endereco;  // a numeric address
    int porta = 0;
    // The one address besides loopback that may publish, nginx's, and whose
    // X-Real-IP is believed. Without it the listener is loopback only.
    std::optional<std::string> via;
};

// The values of --publicacao ("127.0.0.1:8455" or "[::1]:8455") and
// --publicacao-via, none when neither was given. Refused: a name instead of
// an address, an address off loopback without `via`, `via` alone, and
// either without a store to write to.
OuErro<std::optional<OpcoesPublicacao>> lerOpcoesPublicacao(const std::optional<std::string>& enderecoEPorta,
                                                            const std::optional<std::string>& via, bool temBanco);

}  // namespace servidor
