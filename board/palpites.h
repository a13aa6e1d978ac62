#pragma once

#include "board/tabuleiro.h"

#include <QString>

// The kind a box's colour stands for, as the pick text reads it.
Marca marcaLida(Cor cor, const CoresMarcas& cores);

// The pick text: 14 row groups of codes "1R", "XA", "2," … followed by "CRLF".
QString codificarPalpites(const Tabuleiro& tabuleiro, const CoresMarcas& cores);
