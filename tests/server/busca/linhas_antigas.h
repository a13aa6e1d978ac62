#pragma once

// The result lines as the server first wrote them, piece by piece with the
// number forms of server/base: the reference that the lines written from
// each shop's prepared texts are held to, byte for byte.

#include "server/busca/acervo.h"
#include "server/busca/busca.h"

#include <span>
#include <string>

namespace teste {

// Every line of `achados`, each ended by CR LF.
std::string linhasAntigas(const servidor::Acervo& acervo, std::span<const servidor::Achado> achados);

}  // namespace teste
