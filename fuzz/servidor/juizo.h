#pragma once

// The server's reading of a connection's bytes judged against an
// independent parser's (referencia.h): where each request ends, its method,
// target, version, fields and body, whether the connection goes on, and
// whether it is taken at all. They may differ only as the list in
// docs/servidor.md says, each difference for its reason, and the server
// must keep its side of each: juizo.cpp applies them in normalizar() (the
// forms of a head Beast does not take), previstas() (what the server
// refuses and Beast takes), julgarPedido() (close beside keep-alive) and
// proxyConnectionIlegivel().

#include "server/http/regra.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace juiz {

// Empty when both read `bytes` alike, or differ only as intended;
// otherwise what they disagree on, in a line for a failing test to show.
std::string divergencia(std::string_view bytes, const servidor::RegraDoOuvinte& regra, std::size_t cabecaMaxima);

// What the fuzz target gives the server, its seeds too: a bound on heads
// its inputs can pass, and the listener its first byte picks (the players'
// port, or one that takes bodies).
inline constexpr std::size_t cabecaDoJuiz = 1024;
const servidor::RegraDoOuvinte& ouvinteDoJuiz(std::uint8_t primeiro);

}  // namespace juiz
