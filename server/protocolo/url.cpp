#include "server/protocolo/url.h"

#include "server/base/formato.h"

namespace servidor {

std::string decodificarPercentual(std::string_view texto)
{
    std::string saida;
    saida.reserve(texto.size());
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] == '%' && i + 2 < texto.size() && valorHexa(texto[i + 1]) >= 0 && valorHexa(texto[i + 2]) >= 0) {
            saida += char(valorHexa(texto[i + 1]) * 16 + valorHexa(texto[i + 2]));
            i += 2;
        } else {
            saida += texto[i];
        }
    }
    return saida;
}

}  // namespace servidor
