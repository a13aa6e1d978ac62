#pragma once

#include "server/base/erro.h"

#include <optional>
#include <string>

namespace servidor {

// A listening TCP socket, ours or handed over by systemd.
struct Escuta final {
    int fd = -1;
    std::string endereco;  // as "127.0.0.1:455" or "[::1]:455"
    int porta = 0;
};

struct FalhaDeEscuta final {
    int erro = 0;  // errno, or 0 when the address itself could not be read
    std::string motivo;
};

// Binds and listens; port 0 picks a free one.
std::variant<Escuta, FalhaDeEscuta> abrirEscuta(const std::string& endereco, int porta);

// What systemd passed (LISTEN_FDS, LISTEN_PID, LISTEN_FDNAMES): the
// players' socket, and the shops' publishing one beside it when its unit is
// enabled, told apart by the name "publicacao".
struct EscutasDoSystemd final {
    Escuta jogadores;
    std::optional<Escuta> publicacao;
};

// None when systemd passed nothing; an error when what was passed is not
// one or two listening stream sockets, two with one named "publicacao".
std::optional<OuErro<EscutasDoSystemd>> escutasDoSystemd();

// Raises the soft limit of open files to the hard one, so that thousands of
// connections fit; returns the limit in force.
long elevarLimiteDeArquivos();

}  // namespace servidor
