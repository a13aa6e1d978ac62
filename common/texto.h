#pragma once

#include <QString>
#include <QStringList>

inline const QString crlf = QStringLiteral("\r\n");

// Removes the space characters (only U+0020) at both ends.
QString apararEspacos(const QString& texto);

// Cuts at every CR LF; n pairs give n + 1 pieces.
QStringList cortarEmCrlf(const QString& texto);
