#pragma once

#include "server/banco.h"

namespace servidor {

inline constexpr int versaoEsquema = 1;

// Creates the tables in an empty database.
void criarEsquema(Banco& banco);

// Throws ErroBanco when the database was not made by this program.
void verificarEsquema(Banco& banco);

}  // namespace servidor
