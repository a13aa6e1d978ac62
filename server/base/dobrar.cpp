#include "server/base/dobrar.h"

namespace servidor {

namespace {

// U+00C0 to U+00FF, in order; '\0' keeps the character (× and ÷).
constexpr char base[] = "aaaaaaaceeeeiiii"    // À Á Â Ã Ä Å Æ Ç È É Ê Ë Ì Í Î Ï
                        "dnooooo\0ouuuuyts"   // Ð Ñ Ò Ó Ô Õ Ö × Ø Ù Ú Û Ü Ý Þ ß
                        "aaaaaaaceeeeiiii"    // à á â ã ä å æ ç è é ê ë ì í î ï
                        "dnooooo\0ouuuuyty";  // ð ñ ò ó ô õ ö ÷ ø ù ú û ü ý þ ÿ

}  // namespace

std::string dobrar(std::string_view t)
{
    std::string saida;
    saida.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        const auto b = static_cast<unsigned char>(t[i]);
        if (b >= 'A' && b <= 'Z') {
            saida += char(b - 'A' + 'a');
            continue;
        }
        // U+00C0 to U+00FF are C3 80 to C3 BF.
        if (b == 0xC3 && i + 1 < t.size()) {
            const auto c = static_cast<unsigned char>(t[i + 1]);
            if (c >= 0x80 && c <= 0xBF && base[c - 0x80] != '\0') {
                saida += base[c - 0x80];
                ++i;
                continue;
            }
        }
        saida += char(b);
    }
    return saida;
}

}  // namespace servidor
