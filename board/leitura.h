#pragma once

#include "board/tabuleiro.h"

#include <QString>

// What a screen reader reads of the board, in the program's words.

// "sem marca", "seco", "pelo menos", "contra".
QString nomeDaMarca(Marca marca);

// A box as the player hears it when it takes the focus or changes:
// "jogo 3, coluna X, empate: seco". `quem` is the column's team ("empate"
// for X), left out when empty.
QString nomeDaCaixa(int linha, Coluna coluna, Marca marca, const QString& quem);

// The row number: "jogo 3".
QString nomeDoJogo(int linha);
