#pragma once

// The byte classes and comparisons of the texts the server reads (HTTP's
// heads, the requests' fields, the CSV): ASCII only, whatever the locale.

#include <array>
#include <cstddef>
#include <string_view>

namespace servidor {

// Objects rather than functions, so that the algorithms given them (a scan
// of every byte of a head) inline them.

// C0 or DEL, HTAB included.
inline constexpr auto controle = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
};

// What may stand in a field's value: every control byte but HTAB is refused there.
inline constexpr auto controleForaDeTab = [](char c) { return c != '\t' && controle(c); };

// SP or HTAB: the blanks around a value.
inline constexpr auto espacoOuTab = [](char c) { return c == ' ' || c == '\t'; };

// The bytes of a token (a method, a field's name) as HTTP defines one.
inline constexpr std::array<bool, 256> bytesDeToken = [] {
    std::array<bool, 256> t{};
    for (int b = '0'; b <= '9'; ++b)
        t[std::size_t(b)] = true;
    for (int b = 'a'; b <= 'z'; ++b)
        t[std::size_t(b)] = t[std::size_t(b - 'a' + 'A')] = true;
    for (const char b : std::string_view("!#$%&'*+-.^_`|~"))
        t[static_cast<unsigned char>(b)] = true;
    return t;
}();

inline constexpr auto deToken = [](char c) { return bytesDeToken[static_cast<unsigned char>(c)]; };

bool token(std::string_view t);

inline constexpr auto minuscula = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };

// The same text but for the case of its ASCII letters.
inline bool mesmoNome(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (minuscula(a[i]) != minuscula(b[i]))
            return false;
    return true;
}

// `t` without the bytes of `fora` at either end, or only at its end: a
// view into `t` even when nothing is left.
std::string_view aparar(std::string_view t, std::string_view fora = " \t");
std::string_view apararFim(std::string_view t, std::string_view fora);

}  // namespace servidor
