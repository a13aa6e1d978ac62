#pragma once

#include <QFile>
#include <QString>

// Writes a description where the benchmark asked for it.
inline bool gravarDescricao(const char* caminho, const QString& texto)
{
    QFile arquivo(QString::fromLocal8Bit(caminho));
    return arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) && arquivo.write(texto.toUtf8()) >= 0;
}
