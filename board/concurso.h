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

// What a screen reader reads of a row's captions, each set exactly when the
// caption is: the match from the home team to the away team, each share
// beside its own team ("Vila Nova, 47 %", "empate, 33 %", "20 %, Grêmio").
struct LeituraLinha {
    std::optional<QString> label1;
    std::optional<QString> label6;
    std::optional<QString> label2;
    // The teams, which name the boxes of columns 1 and 2; empty when the block names none.
    QString time1;
    QString time2;
};

// True when the answer is a contest at all (it holds CR LF CR LF somewhere).
bool ehConcurso(const QString& resposta);

// Cuts the answer into blocks at CR LF CR LF (no overlap), block k for row k.
std::array<LegendasLinha, linhasTabuleiro> carregarConcurso(const QString& resposta);
// The same blocks, as a screen reader reads them.
std::array<LeituraLinha, linhasTabuleiro> lerConcurso(const QString& resposta);
