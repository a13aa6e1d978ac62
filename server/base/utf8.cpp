#include "server/base/utf8.h"

namespace servidor {

namespace {

bool continuacao(unsigned char b, unsigned char minimo = 0x80, unsigned char maximo = 0xBF)
{
    return b >= minimo && b <= maximo;
}

}  // namespace

std::size_t sequenciaUtf8(std::string_view t, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return i + k < t.size() ? static_cast<unsigned char>(t[i + k]) : 0; };
    const unsigned char b = byte(0);
    if (b < 0x80)
        return i < t.size() ? 1 : 0;
    if (b >= 0xC2 && b <= 0xDF)
        return continuacao(byte(1)) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        // No overlong forms, no surrogates.
        const unsigned char minimo = b == 0xE0 ? 0xA0 : 0x80, maximo = b == 0xED ? 0x9F : 0xBF;
        return continuacao(byte(1), minimo, maximo) && continuacao(byte(2)) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        const unsigned char minimo = b == 0xF0 ? 0x90 : 0x80, maximo = b == 0xF4 ? 0x8F : 0xBF;
        return continuacao(byte(1), minimo, maximo) && continuacao(byte(2)) && continuacao(byte(3)) ? 4 : 0;
    }
    return 0;
}

bool utf8Valido(std::string_view texto)
{
    for (std::size_t i = 0; i < texto.size();) {
        const std::size_t n = sequenciaUtf8(texto, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

}  // namespace servidor
