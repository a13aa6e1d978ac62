#pragma once

#include <QString>

#include <ostream>

// Lets GoogleTest show QString values in failure messages.
inline void PrintTo(const QString& texto, std::ostream* saida)
{
    *saida << '"' << texto.toStdString() << '"';
}
