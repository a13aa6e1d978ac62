#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What a request carries besides its URL's pieces: the fixed user agent, the
// header text read into headers, the body's apostrophes, the URL on the wire.

inline const QString userAgentFixo = QStringLiteral(
    "Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/83.0.4103.106 Safari/537.36 Edg/83.0.478.54");

struct Cabecalho {
    QString nome;
    QString valor;
    bool operator==(const Cabecalho&) const = default;
};

// The header-text rule: ": " test, CR LF lines, spaces trimmed, value cut at its first ": ".
QList<Cabecalho> lerCabecalhos(const QString& texto);

// Every apostrophe becomes a double quotation mark.
QString trocarApostrofos(QString corpo);

// What goes on the wire: the URL text with only what cannot stand raw in a
// request line escaped (space as %20, control bytes and bytes above 127 as %XX).
QByteArray urlParaFio(const QString& url);
