#include "server/http/url.h"

namespace servidor {

namespace {

int valorHexa(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string decodificarPercentual(std::string_view texto)
{
    std::string saida;
    saida.reserve(texto.size());
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] == '%' && i + 2 < texto.size() && valorHexa(texto[i + 1]) >= 0
            && valorHexa(texto[i + 2]) >= 0) {
            saida += char(valorHexa(texto[i + 1]) * 16 + valorHexa(texto[i + 2]));
            i += 2;
        } else {
            saida += texto[i];
        }
    }
    return saida;
}

}  // namespace servidor
