#pragma once

#include <cstddef>
#include <string_view>

namespace servidor {

// The length of the valid UTF-8 sequence that starts at t[i]: 1 for ASCII,
// 2 to 4 for the rest; 0 when the bytes there are not UTF-8 (overlong forms,
// surrogates, values past U+10FFFF, a stray or cut continuation byte).
std::size_t sequenciaUtf8(std::string_view t, std::size_t i);

bool utf8Valido(std::string_view texto);

// U+0080 to U+009F, the C1 controls: C2 80 to C2 9F in UTF-8. For a
// sequence of sequenciaUtf8() longer than 1 that starts at t[i].
inline bool controleC1(std::string_view t, std::size_t i)
{
    return static_cast<unsigned char>(t[i]) == 0xC2 && static_cast<unsigned char>(t[i + 1]) <= 0x9F;
}

}  // namespace servidor
