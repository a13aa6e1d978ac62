#pragma once

// What a target of the publishing listener names.

#include <string>
#include <string_view>

namespace servidor {

struct Rota final {
    enum class Tipo { nenhuma, pagina, script, estilo, boloes };
    Tipo tipo = Tipo::nenhuma;
    std::string loterica;  // for boloes: the code, its percent-escapes decoded
};

// "/", "/publicar.js", "/publicar.css" and "/lotericas/LOTERICA/boloes",
// the query left out. A code is 1 to 64 bytes of UTF-8 without controls
// or "/", escaped or not; anything else names nothing.
Rota lerRota(std::string_view alvo);

}  // namespace servidor
