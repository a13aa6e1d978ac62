#pragma once

// One request as an independent, maintained parser reads it: Boost.Beast's
// request parser (its basic_parser<true>, the engine of request_parser),
// given every byte at once. Test-only: the server never links Beast.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace juiz {

struct LeituraDeReferencia final {
    enum class Fim { inteiro, incompleto, recusado };
    Fim fim = Fim::incompleto;
    std::string erro;                                         // Beast's words for a refusal
    std::size_t bytes = 0;                                    // of the request, when whole
    bool cabecaLida = false;                                  // the head was whole and taken
    bool linhaLida = false;                                   // the request line was
    std::string metodo, alvo;                                 // with linhaLida
    int versao = 0;                                           // 10 or 11
    std::vector<std::pair<std::string, std::string>> campos;  // in their order, as sent
    bool chunked = false;                                     // with cabecaLida
    bool manter = false;                                      // with cabecaLida: Beast's keep_alive()
    std::string corpo;
};

// Bodies past `corpoMaximo` are refused, as Beast's body limit does.
LeituraDeReferencia lerComReferencia(std::string_view bytes, std::uint64_t corpoMaximo);

// Whether a field value is a list of tokens as Beast reads Connection and Proxy-Connection.
bool listaDeTokensDaReferencia(std::string_view valor);

}  // namespace juiz
