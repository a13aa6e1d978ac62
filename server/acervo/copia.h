#pragma once

#include <chrono>
#include <string>

#include "server/acervo/banco.h"

namespace servidor {

// Writes a consistent copy of the store at `origem` to `destino` (a file, or
// a folder that gets a file of the store's name), while the store may be
// served and written: SQLite's online backup reads it in one read
// transaction, so the copy holds one committed state. The copy is checked
// (PRAGMA quick_check) before it takes the place of whatever `destino`
// held, in one step, keeping that file's owner and mode: a server serving
// `destino` sees the old store or the new one, never half of one. Returns
// the path written. Throws ErroBanco.
std::string copiarBanco(const std::string& origem, const std::string& destino,
                        std::chrono::milliseconds espera = esperaPadrao);

}  // namespace servidor
