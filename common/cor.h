#pragma once

#include <cstdint>

// A colour as the theme file stores it: 0x00BBGGRR, red in the low byte.
using Cor = std::int32_t;

inline constexpr Cor corBranca = 0x00FFFFFF;

constexpr int vermelho(Cor c)
{
    return c & 0xFF;
}
constexpr int verde(Cor c)
{
    return (c >> 8) & 0xFF;
}
constexpr int azul(Cor c)
{
    return (c >> 16) & 0xFF;
}
constexpr Cor corRgb(int r, int g, int b)
{
    return (b << 16) | (g << 8) | r;
}
