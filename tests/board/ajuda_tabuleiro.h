#pragma once

#include "board/tabuleiro.h"

#include <array>
#include <initializer_list>

inline constexpr CoresMarcas coresPadrao{0x00FF0000, 0x0000FFFF, 0x000000FF};

// A row as the three marks of columns 1, X and 2.
using LinhaMarcas = std::array<Marca, 3>;

inline Cor corDe(Marca marca, const CoresMarcas& cores)
{
    switch (marca) {
    case Marca::Seco:
        return cores.secos;
    case Marca::PeloMenos:
        return cores.peloMenos;
    case Marca::Contra:
        return cores.contra;
    case Marca::Nenhuma:
        break;
    }
    return corBranca;
}

inline constexpr std::array colunasTabuleiro{Coluna::Um, Coluna::X, Coluna::Dois};

inline void pintarLinha(Tabuleiro& tabuleiro, int linha, const LinhaMarcas& marcas, const CoresMarcas& cores)
{
    for (std::size_t c = 0; c < 3; ++c)
        tabuleiro.pintar(linha, colunasTabuleiro[c], corDe(marcas[c], cores));
}

// A sparse board: the listed cells marked, every other one white.
struct Marcacao {
    int linha;
    Coluna coluna;
    Marca marca;
};
inline Tabuleiro tabuleiroCom(std::initializer_list<Marcacao> marcas, const CoresMarcas& cores)
{
    Tabuleiro tabuleiro;
    for (const Marcacao& m : marcas)
        tabuleiro.pintar(m.linha, m.coluna, corDe(m.marca, cores));
    return tabuleiro;
}
