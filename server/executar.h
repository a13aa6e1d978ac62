#pragma once

#include <ostream>
#include <span>
#include <string>

namespace servidor {

// The whole program behind main(): the arguments after its name; returns
// the exit status. Serving blocks until SIGINT or SIGTERM.
int executar(std::span<const std::string> argumentos, std::ostream& saida, std::ostream& erros);

}  // namespace servidor
