/*
 * Turns percent-encoded text back into raw bytes and checks whether bytes are well-formed UTF-8.
 * Neither step calls the other or keeps state. Decoding accepts any input and may yield broken
 * UTF-8 or a NUL, so a caller that needs text has to validate the decoded result, not the encoded
 * one.
 */
#include "server/url.h"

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
        // An escape that is cut short or has a non-hex digit is copied as it stands, so "%4" and
        // "%zz" survive; "%41" gives 4 * 16 + 1 = 65, 'A'.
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

bool utf8Valido(std::string_view texto)
{
    std::size_t i = 0;
    while (i < texto.size()) {
        const auto b = static_cast<unsigned char>(texto[i]);
        int seguintes = 0;
        char32_t cp = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            seguintes = 1;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            seguintes = 2;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            seguintes = 3;
            cp = b & 0x07;
        } else {
            return false;
        }
        // The last continuation byte is at i + seguintes, so a sequence cut off by the end stops
        // here, before it is read.
        if (i + std::size_t(seguintes) >= texto.size())
            return false;
        for (int k = 1; k <= seguintes; ++k) {
            const auto c = static_cast<unsigned char>(texto[i + std::size_t(k)]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not text.
        static constexpr char32_t menor[] = {0, 0x80, 0x800, 0x10000};
        // menor is indexed by the continuation count: C0 80 decodes to 0, below the 0x80 that two
        // bytes need.
        if (cp < menor[seguintes] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += std::size_t(seguintes) + 1;
    }
    return true;
}

}  // namespace servidor
