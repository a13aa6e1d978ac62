#pragma once

#include "server/linha_comando.h"

#include <optional>
#include <ostream>

namespace servidor {

// The commands that write a store (importar, the season's, copiar): the
// exit status, or nothing when `comando` is not one of them. What changed
// is the last line of `saida`; every error goes to `erros`, naming the file
// and the line, and then nothing was written.
std::optional<int> executarNoBanco(const Comando& comando, std::ostream& saida, std::ostream& erros);

}  // namespace servidor
