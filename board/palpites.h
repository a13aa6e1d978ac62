#pragma once

#include "board/tabuleiro.h"

#include <QString>

// The pick text: 14 row groups of codes "1R", "XA", "2," … followed by "CRLF".
QString codificarPalpites(const Tabuleiro& tabuleiro, const CoresMarcas& cores);
