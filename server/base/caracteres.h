#pragma once

// The byte classes and comparisons of the texts the server reads (HTTP's
// heads, the requests' fields, the CSV): ASCII only, whatever the locale.

#include <string_view>

namespace servidor {

// C0 or DEL, HTAB included.
constexpr bool controle(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// What may stand in a field's value: every control byte but HTAB is refused there.
constexpr bool controleForaDeTab(char c)
{
    return c != '\t' && controle(c);
}

// SP or HTAB: the blanks around a value.
constexpr bool espacoOuTab(char c)
{
    return c == ' ' || c == '\t';
}

// A byte of a token (a method, a field's name) as HTTP defines one.
bool deToken(char c);
bool token(std::string_view t);

constexpr char minuscula(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The same text but for the case of its ASCII letters.
bool mesmoNome(std::string_view a, std::string_view b);

// `t` without the bytes of `fora` at either end, or only at its end: a
// view into `t` even when nothing is left.
std::string_view aparar(std::string_view t, std::string_view fora = " \t");
std::string_view apararFim(std::string_view t, std::string_view fora);

}  // namespace servidor
