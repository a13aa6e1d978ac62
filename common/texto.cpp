#include "common/texto.h"

QString apararEspacos(const QString& texto)
{
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && texto.at(inicio) == u' ')
        ++inicio;
    while (fim > inicio && texto.at(fim - 1) == u' ')
        --fim;
    return texto.mid(inicio, fim - inicio);
}

QStringList cortarEmCrlf(const QString& texto)
{
    return texto.split(crlf, Qt::KeepEmptyParts);
}
