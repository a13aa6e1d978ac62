#pragma once

#include "board/tabuleiro.h"

// Release of a mouse button over the box (linha, coluna); check2 is the state
// of "Considerar botão direito do mouse como coluna contra".
void soltarBotao(Tabuleiro& tabuleiro, int linha, Coluna coluna, Botao botao, bool check2, const CoresMarcas& cores);

// Double click on a team name: a Seco triple, or a cleared row when column 1 is Seco.
void duploCliqueNome(Tabuleiro& tabuleiro, int linha, const CoresMarcas& cores);

// After the theme's mark colours change: every box that shows an old mark
// colour takes the new colour of that kind (old secos, pelo menos, contra, in
// that order); white boxes are left alone. Column 1 of all rows, then X, then 2.
void repintarMarcas(Tabuleiro& tabuleiro, const CoresMarcas& antigas, const CoresMarcas& novas);
