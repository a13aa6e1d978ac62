#pragma once

#include "server/base/erro.h"
#include "server/busca/mascara.h"

#include <array>
#include <string_view>

namespace servidor {

// What the player asked of one row: the columns by kind of mark.
struct LinhaPalpite final {
    Colunas secos = 0;      // blue
    Colunas peloMenos = 0;  // yellow
    Colunas contra = 0;     // red
};

using Palpite = std::array<LinhaPalpite, jogosPorConcurso>;

// The pick text: 14 groups, each zero or more codes (a column 1, X or 2, then
// ",", "A" or "R") ended by the letters "CRLF". A column may stand only once
// in a group.
OuErro<Palpite> lerPalpite(std::string_view texto);

}  // namespace servidor
