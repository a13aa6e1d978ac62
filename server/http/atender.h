#pragma once

#include "server/busca/acervo.h"

#include <string>
#include <string_view>

namespace servidor {

struct Resposta final {
    int status = 200;
    std::string corpo;
};

inline constexpr std::string_view tipoTexto = "text/plain; charset=utf-8";

// The whole protocol, from the raw request target to the answer; the HTTP
// layer only carries it.
Resposta atender(const Acervo& acervo, std::string_view alvo);

// A one-line body for a refused request.
std::string corpoDeErro(std::string_view motivo);

}  // namespace servidor
