#include "net/enviar_requisicao.h"

#include <QStringDecoder>

#include <array>

namespace {

enum class Charset { Utf8, Latin1, Windows1252 };

// The charset parameter of a Content-Type value, lower case, without quotes.
QByteArray charsetDeclarado(const QByteArray& contentType)
{
    const QList<QByteArray> parametros = contentType.split(';');
    for (qsizetype i = 1; i < parametros.size(); ++i) {
        const QByteArray parametro = parametros[i].trimmed();
        const qsizetype igual = parametro.indexOf('=');
        if (igual < 0 || parametro.left(igual).trimmed().toLower() != "charset")
            continue;
        QByteArray valor = parametro.mid(igual + 1).trimmed();
        if (valor.size() >= 2 && valor.startsWith('"') && valor.endsWith('"'))
            valor = valor.mid(1, valor.size() - 2).trimmed();
        return valor.toLower();
    }
    return {};
}

Charset charsetDe(const QByteArray& contentType)
{
    const QByteArray nome = charsetDeclarado(contentType);
    for (const char* latin1 : {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "latin-1", "l1"})
        if (nome == latin1)
            return Charset::Latin1;
    for (const char* cp1252 : {"windows-1252", "cp1252", "x-cp1252"})
        if (nome == cp1252)
            return Charset::Windows1252;
    return Charset::Utf8;
}

// 0x80 to 0x9F; the five bytes that the code page leaves undefined become U+FFFD.
constexpr std::array<char16_t, 32> faixa1252 = {
    u'\u20AC', u'\uFFFD', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\uFFFD', u'\u017D', u'\uFFFD',
    u'\uFFFD', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\uFFFD', u'\u017E', u'\u0178'};

QString de1252(const QByteArray& bytes)
{
    QString texto;
    texto.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        texto += (b >= 0x80 && b <= 0x9F) ? QChar(faixa1252[b - 0x80]) : QChar(char16_t(b));
    }
    return texto;
}

}  // namespace

QString decodificarCorpo(const QByteArray& bytes, const QByteArray& contentType)
{
    switch (charsetDe(contentType)) {
    case Charset::Latin1:
        return QString::fromLatin1(bytes);
    case Charset::Windows1252:
        return de1252(bytes);
    case Charset::Utf8:
        break;
    }
    // Stateless: a sequence cut at the very end becomes U+FFFD instead of waiting for more.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return utf8.decode(bytes);
}
