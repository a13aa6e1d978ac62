#pragma once

// Malformed requests of every kind, drawn from a seed: what each sends, and
// how the server must end it.

#include "server/base/aleatorio.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace teste::ruins {

enum class Fim {
    recusa,      // refused with a reason, and the connection still serves the next request
    recusaEFim,  // refused with a reason, and the connection closed: what follows cannot be trusted
    incompleto,  // the client stops sending: a refusal or nothing, and the connection ends
    abandono,    // the client goes away in the middle; nothing to read
};

struct Ruim final {
    std::string bytes;
    Fim fim = Fim::recusa;
    int status = 400;
};

struct Tipo final {
    const char* nome;
    Ruim (*gerar)(servidor::Aleatorio&);
};

// Every kind of malformed request.
std::span<const Tipo> tipos();

// A search of the client with these fields, and 14 groups joined as its mat.
std::string pesquisa(std::string_view tp, std::string_view ap, std::string_view mat);
std::string juntar(const std::vector<std::string>& grupos);

}  // namespace teste::ruins
