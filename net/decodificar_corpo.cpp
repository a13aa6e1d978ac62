#include "net/decodificar_corpo.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace {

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

// 0x80 to 0x9F; the five bytes that the code page leaves undefined become U+FFFD.
constexpr std::array<char16_t, 32> faixa1252 = {u'\u20AC', u'\uFFFD', u'\u201A', u'\u0192', u'\u201E', u'\u2026',
                                                u'\u2020', u'\u2021', u'\u02C6', u'\u2030', u'\u0160', u'\u2039',
                                                u'\u0152', u'\uFFFD', u'\u017D', u'\uFFFD', u'\uFFFD', u'\u2018',
                                                u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
                                                u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\uFFFD',
                                                u'\u017E', u'\u0178'};

bool ehContinuacao(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// How many bytes the sequence that `c` starts has, by its leading bits. The
// decoder itself refuses overlong and out-of-range forms; holding one of
// those back until its bytes are all in changes nothing in the text.
int bytesDaSequencia(char c)
{
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xE0) == 0xC0)
        return 2;
    if ((b & 0xF0) == 0xE0)
        return 3;
    if ((b & 0xF8) == 0xF0)
        return 4;
    return 1;
}

}  // namespace

DecodificadorCorpo::DecodificadorCorpo(const QByteArray& contentType, qint64 tamanhoAnunciado)
{
    const QByteArray nome = charsetDeclarado(contentType);
    charset_ = Charset::Utf8;
    for (const char* latin1 : {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "latin-1", "l1"})
        if (nome == latin1)
            charset_ = Charset::Latin1;
    for (const char* cp1252 : {"windows-1252", "cp1252", "x-cp1252"})
        if (nome == cp1252)
            charset_ = Charset::Windows1252;
    // No byte gives more than one UTF-16 unit (four UTF-8 bytes give two).
    if (tamanhoAnunciado > 0 && tamanhoAnunciado < std::numeric_limits<qsizetype>::max() / 2)
        texto_.reserve(qsizetype(tamanhoAnunciado));
}

// Room for `unidades` more units: what was declared is room enough, and an
// answer that declared nothing doubles its room as it grows.
void DecodificadorCorpo::darEspaco(qsizetype unidades)
{
    const qsizetype precisa = texto_.size() + unidades;
    if (precisa > texto_.capacity())
        texto_.reserve(std::max(precisa, 2 * texto_.capacity()));
}

void DecodificadorCorpo::decodificarUtf8(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    // Stateless, nothing is carried over between calls, so no call gives
    // more units than it has bytes.
    darEspaco(bytes.size());
    const qsizetype antes = texto_.size();
    texto_.resize(antes + bytes.size());
    QChar* inicio = texto_.data();
    QStringDecoder& decodificador = decodificouAlgo_ ? doResto_ : doInicio_;
    const QChar* fim = decodificador.appendToBuffer(inicio + antes, bytes);
    texto_.resize(fim - inicio);
    decodificouAlgo_ = true;
}

void DecodificadorCorpo::acrescentar(QByteArrayView pedaco)
{
    switch (charset_) {
    case Charset::Latin1:
        darEspaco(pedaco.size());
        texto_.append(QLatin1StringView(pedaco));
        return;
    case Charset::Windows1252: {
        darEspaco(pedaco.size());
        const qsizetype antes = texto_.size();
        texto_.resize(antes + pedaco.size());
        char16_t* saida = reinterpret_cast<char16_t*>(texto_.data()) + antes;
        for (const char c : pedaco) {
            const auto b = static_cast<unsigned char>(c);
            *saida++ = (b >= 0x80 && b <= 0x9F) ? faixa1252[b - 0x80] : char16_t(b);
        }
        return;
    }
    case Charset::Utf8:
        break;
    }

    // The sequence held back from the last piece takes the bytes it lacks
    // from this one, as far as they are continuation bytes.
    qsizetype usados = 0;
    if (quantosPendentes_ > 0) {
        const int total = bytesDaSequencia(pendentes_[0]);
        while (quantosPendentes_ < total && usados < pedaco.size() && ehContinuacao(pedaco[usados]))
            pendentes_[quantosPendentes_++] = pedaco[usados++];
        if (quantosPendentes_ < total && usados == pedaco.size())
            return;  // still incomplete, and this piece is all used
        decodificarUtf8(QByteArrayView(pendentes_, quantosPendentes_));
        quantosPendentes_ = 0;
    }
    QByteArrayView resto = pedaco.sliced(usados);

    // A sequence that this piece cuts off at its end waits for the next one.
    qsizetype inicioDaUltima = resto.size() - 1;
    while (inicioDaUltima >= 0 && resto.size() - inicioDaUltima <= 3 && ehContinuacao(resto[inicioDaUltima]))
        --inicioDaUltima;
    if (inicioDaUltima >= 0 && resto.size() - inicioDaUltima < bytesDaSequencia(resto[inicioDaUltima])) {
        quantosPendentes_ = int(resto.size() - inicioDaUltima);
        std::copy(resto.begin() + inicioDaUltima, resto.end(), pendentes_);
        resto = resto.first(inicioDaUltima);
    }
    decodificarUtf8(resto);
}

QString DecodificadorCorpo::terminar()
{
    // Decoded by itself, stateless, as at the end of the whole body.
    decodificarUtf8(QByteArrayView(pendentes_, quantosPendentes_));
    quantosPendentes_ = 0;
    decodificouAlgo_ = false;
    // The room left over goes back when it is worth having: glibc shrinks a
    // block where it stands, so the text is not copied for it. A small
    // remainder stays; pages never written to take no memory anyway.
    if (texto_.capacity() - texto_.size() > texto_.capacity() / 8)
        texto_.squeeze();
    return std::exchange(texto_, QString());
}

QString decodificarCorpo(const QByteArray& bytes, const QByteArray& contentType)
{
    DecodificadorCorpo decodificador(contentType, bytes.size());
    decodificador.acrescentar(bytes);
    return decodificador.terminar();
}
