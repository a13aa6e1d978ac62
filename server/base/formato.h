#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace servidor {

inline constexpr std::string_view crlf = "\r\n";

// The value of a hex digit, either case; -1 for any other byte.
constexpr int valorHexa(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Brazilian forms: "1.234", "R$ 1.234,50".
std::string milhares(std::int64_t n);
std::string reais(std::int64_t centavos);

// Shares stored in tenths as whole percentages that add up to 100, as the
// client's narrow labels need them: the points that rounding down leaves
// over go to the largest remainders (the first column on a tie). Tenths
// that do not add up to 1000 are taken in proportion; all zero gives zeros.
std::array<int, 3> percentuaisInteiros(std::array<int, 3> decimos);

// "1 duplo", "0 duplos", "3 duplos".
std::string contagem(std::int64_t n, std::string_view singular, std::string_view plural);

// The same forms written onto the end of `saida`, for answers built piece by piece.
void anexarMilhares(std::string& saida, std::int64_t n);
void anexarReais(std::string& saida, std::int64_t centavos);
void anexarContagem(std::string& saida, std::int64_t n, std::string_view singular, std::string_view plural);

}  // namespace servidor
