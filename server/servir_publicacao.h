#pragma once

// The shops' publishing listener of a running server: its socket, systemd's
// or its own, and the handler that writes their lists to the store.

#include "server/http/escuta.h"
#include "server/linha_comando.h"
#include "server/publicacao/atendente_publicacao.h"
#include "server/publicacao/boloes_do_acervo.h"

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

namespace servidor {

class Registro;

struct PublicacaoNoAr final {
    Escuta escuta;
    bool doSystemd = false;
    BoloesDoAcervo boloes;
    std::unique_ptr<AtendentePublicacao> atendente;
};

// The socket: the one systemd passed by the name "publicacao", or else the
// one --publicacao asks for. None when neither is there (publishing is off);
// an error, said on `erros`, when the socket cannot be had or may not be
// served: off loopback without --publicacao-via, or without a store.
struct EscutaDaPublicacao final {
    bool ok = true;
    std::optional<Escuta> escuta;
    bool doSystemd = false;
};
EscutaDaPublicacao abrirEscutaDaPublicacao(const ComandoServir& c, std::optional<Escuta> doSystemd,
                                           std::ostream& erros);

// The handler over that socket; `aoMudar` runs after each change committed.
std::unique_ptr<PublicacaoNoAr> publicacaoNoAr(const ComandoServir& c, const EscutaDaPublicacao& e, Registro& registro,
                                               std::function<void()> aoMudar);

}  // namespace servidor
