#pragma once

// The result line of both searches (its shape in README-busca.md):
//
//   <name> - <city>/<UF> | <N> triplos, <N> duplos | R$ <price> a cota | <N> cotas à venda | bolão <number>;<code>
//
// What it shows of a shop is written once, when the set is made; a line is
// then that shop's two texts around a few figures.

#include "server/busca/acervo.h"
#include "server/busca/busca.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace servidor {

// What each shop's lines show of it.
TextosDasLotericas textosDasLotericas(const std::vector<Loterica>& lotericas);

// The lines of `achados`, each ended by CR LF, after the line `primeira`
// when it is not empty; made room for once, at its exact length.
std::string linhasDeResultado(const Acervo& acervo, std::span<const Achado> achados, std::string_view primeira = {});

}  // namespace servidor
