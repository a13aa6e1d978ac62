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

// The place of each colour in RegistroCores::cores, and of its swatch in the editor.
namespace indiceCor {
inline constexpr int secos = 0;
inline constexpr int peloMenos = 1;
inline constexpr int contra = 2;
inline constexpr int textos = 3;  // the chosen text colour
inline constexpr int fundo = 4;
inline constexpr int quantidade = 5;
}  // namespace indiceCor

using CoresRegistro = std::array<Cor, indiceCor::quantidade>;

// The 24-byte record of cores.bin.
struct RegistroCores {
    CoresRegistro cores{};
    std::int16_t textoAutomatico = 0;
    std::int16_t doisCliques = 0;
    bool operator==(const RegistroCores&) const = default;
};

inline constexpr Tema coresPadrao{0x00FF0000, 0x0000FFFF, 0x000000FF, 0x00FFFFFF, 0x00000000, 0};

// The theme's five colours in the record's order, and back (the switch left as it is).
CoresRegistro coresDoTema(const Tema& tema);
void coresParaTema(const CoresRegistro& cores, Tema& tema);
// The record's five colours and its switch into the theme.
void registroParaTema(const RegistroCores& registro, Tema& tema);
// When all five colours of the theme are 0: the default theme in memory (the
// record's colours too; its switches stay as read). True when it applied.
bool aplicarPadraoSeVazio(Tema& tema, RegistroCores& registro);
