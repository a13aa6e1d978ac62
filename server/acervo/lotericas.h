#pragma once

// The shops: added and updated from a CSV (README-lotericas.md), and
// removed one at a time. One transaction each, on a store that may be
// served meanwhile; the store's integrity is the caller's to check first.
// Store failures throw ErroBanco, a refused request Recusa.

#include "server/acervo/banco.h"
#include "server/acervo/rejeicao.h"

#include <istream>
#include <string>
#include <string_view>

namespace servidor {

inline constexpr std::size_t maiorCodigoDeLoterica = 20;

// 1 to 20 letters (A to Z, either case), digits, "-" or "_": a code that
// stands unescaped in a request line, an answer line and a path.
bool codigoDeLotericaValido(std::string_view codigo);

// Each line adds its shop, or updates the shop with that code (a removed
// one comes back). Any bad line: every reason, and nothing written.
Mudanca importarLotericas(Banco& banco, std::istream& csv);

// Removes a shop. While it has pools in the current contest it is refused,
// unless `comBoloes`, which withdraws them first. A shop with pools in
// played contests stays in the store for the rankings, marked removed: the
// searches and its details no longer show it, and no pool can be added to
// it; importing it again brings it back. One without any pool is deleted.
std::string removerLoterica(Banco& banco, const std::string& codigo, bool comBoloes);

}  // namespace servidor
