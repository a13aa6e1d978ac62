#pragma once

// The matching rule written row by row, straight from its statement, and
// draws of picks and pools, to hold the mask arithmetic and the scan against.

#include "server/base/aleatorio.h"
#include "server/busca/mascara.h"
#include "server/busca/palpite.h"

#include <optional>
#include <string>

namespace teste {

// The misses of a pool under a pick, or nullopt when it does not fit.
std::optional<int> errosDiretos(const servidor::Palpite& p, int tp, int ap, servidor::Mascara m);

// A pick text with a mark in about one row in four, of every kind and mix.
std::string palpiteSorteado(servidor::Aleatorio& sorte);

// A pool's 14 matches, any columns in each.
servidor::Mascara bolaoSorteado(servidor::Aleatorio& sorte);

}  // namespace teste
