#pragma once

#include "fuzz/exigir.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

inline QByteArray bytesDe(const std::uint8_t* dados, std::size_t tamanho)
{
    return QByteArray(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
}

// What the parsers get from the transport: the answer decoded from UTF-8.
inline QString textoDe(const std::uint8_t* dados, std::size_t tamanho)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
}

// Raw UTF-16 units, lone surrogates included (copied: the input need not be aligned).
inline QString utf16De(const std::uint8_t* dados, std::size_t tamanho)
{
    QString texto(qsizetype(tamanho / 2), Qt::Uninitialized);
    if (!texto.isEmpty())
        std::memcpy(texto.data(), dados, std::size_t(texto.size()) * 2);
    return texto;
}

inline bool utf16Valido(const QString& texto)
{
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= texto.size() || !texto.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

}  // namespace fuzz
