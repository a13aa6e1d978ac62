#include "board/tabuleiro.h"

namespace {

bool dentro(int linha, Coluna coluna)
{
    const int c = static_cast<int>(coluna);
    return linha >= 0 && linha < linhasTabuleiro && c >= 0 && c < 3;
}

}  // namespace

Tabuleiro::Tabuleiro()
{
    for (auto& linha : cores_)
        linha.fill(corBranca);
}

Cor Tabuleiro::cor(int linha, Coluna coluna) const
{
    if (!dentro(linha, coluna))
        return corBranca;
    return cores_[static_cast<std::size_t>(linha)][static_cast<std::size_t>(coluna)];
}

void Tabuleiro::pintar(int linha, Coluna coluna, Cor cor)
{
    if (!dentro(linha, coluna))
        return;
    cores_[static_cast<std::size_t>(linha)][static_cast<std::size_t>(coluna)] = cor;
    // Repaints even an unchanged colour: the box on screen must always follow.
    if (aoPintar)
        aoPintar(linha, coluna);
}
