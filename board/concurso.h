#pragma once

#include "board/tabuleiro.h"

#include <QString>

#include <array>
#include <optional>

// What stands between a team's name and its figure in a row's captions.
inline const QString espacoDasLegendas = QStringLiteral("     ");

// What the contest answer writes into one row; an empty optional leaves that caption unchanged.
struct LegendasLinha {
    std::optional<QString> label1;  // left text: percentage of column 1 and the first team
    std::optional<QString> label3;  // row number
    std::optional<QString> label2;  // right text: the second team and column 2's percentage
    std::optional<QString> label6;  // middle text: column X's percentage
};

// True when the answer is a contest at all (it holds CR LF CR LF somewhere).
bool ehConcurso(const QString& resposta);

// Cuts the answer into blocks at CR LF CR LF (no overlap), block k for row k.
std::array<LegendasLinha, linhasTabuleiro> carregarConcurso(const QString& resposta);
