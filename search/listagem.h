#pragma once

#include "common/texto.h"

#include <QString>
#include <QStringList>

#include <optional>

// The result-listing rule of both searches.
struct Listagem {
    bool semResultados = false;  // show "sem resultados" in a box, then in the label
    LinhasTexto linhas;          // the lines for List1, untrimmed: spans of the answer itself
    QString rotulo;              // the text of Label7
};
Listagem listarResultados(const QString& resposta);

// A line that names a lottery shop, and so can be opened.
bool ehLinhaDeLoterica(const QString& linha);

// The lines for the secondary window; nothing when the answer is empty ("sem dados").
std::optional<QStringList> linhasDetalhes(const QString& resposta);
// As linhasDetalhes, plus an empty line after each piece starting with "    Inv".
std::optional<QStringList> linhasRanking(const QString& resposta);
