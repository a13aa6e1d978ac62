#pragma once

#include "common/cor.h"

#include <array>
#include <cstdint>

struct Tema {
    Cor corSecos = 0;
    Cor corPeloMenos = 0;
    Cor corContra = 0;
    Cor corTextos = 0;
    Cor corFundo = 0;
    std::int16_t textoAutomatico = 0;
    bool operator==(const Tema&) const = default;
};

// The 24-byte record of cores.bin.
struct RegistroCores {
    std::array<Cor, 5> cores{};  // 0 secos, 1 pelo menos, 2 contra, 3 chosen text, 4 fundo
    std::int16_t textoAutomatico = 0;
    std::int16_t doisCliques = 0;
    bool operator==(const RegistroCores&) const = default;
};

inline constexpr Tema coresPadrao{0x00FF0000, 0x0000FFFF, 0x000000FF, 0x00FFFFFF, 0x00000000, 0};

// cores[0..4] into the five colours, and the switch.
void registroParaTema(const RegistroCores& registro, Tema& tema);
// When all five colours of the theme are 0: the default theme in memory (the
// record's colours too; its switches stay as read). True when it applied.
bool aplicarPadraoSeVazio(Tema& tema, RegistroCores& registro);
