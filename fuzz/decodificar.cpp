// Decoding an answer's bytes by the charset its Content-Type declares.
#include "fuzz/apoio_fuzz.h"
#include "net/decodificar_corpo.h"

#include <QStringDecoder>

#include <array>
#include <random>

namespace {

enum class Familia { Utf8, UmByte, Desconhecida };

struct Tipo {
    const char* contentType;
    Familia familia;
};

constexpr std::array<Tipo, 7> tiposConhecidos{{
    {"text/plain; charset=utf-8", Familia::Utf8},
    {"text/plain", Familia::Utf8},
    {"", Familia::Utf8},
    {"text/plain; charset=ISO-8859-1", Familia::UmByte},
    {"text/html; charset=\"latin1\"", Familia::UmByte},
    {"text/plain; format=flowed; charset=windows-1252", Familia::UmByte},
    {"text/plain; charset=cp1252", Familia::UmByte},
}};

// The body cut into pieces, as curl may hand it over: mostly a few bytes
// (sequences split inside), now and then a long piece, at points drawn from
// the input itself; sometimes with the size declared, sometimes not.
QString emPedacos(const QByteArray& corpo, const QByteArray& contentType, const std::uint8_t* dados,
                  std::size_t tamanho)
{
    std::uint32_t semente = 2166136261u;
    for (std::size_t i = 0; i < tamanho; ++i)
        semente = (semente ^ dados[i]) * 16777619u;
    std::minstd_rand sorteio(semente);
    const qint64 anunciado = sorteio() % 2 ? corpo.size() : -1;
    DecodificadorCorpo decodificador(contentType, anunciado);
    for (qsizetype desde = 0; desde < corpo.size();) {
        const qsizetype n = std::min<qsizetype>(corpo.size() - desde,
                                                sorteio() % 8 == 0 ? 1 + sorteio() % 64 : 1 + sorteio() % 5);
        decodificador.acrescentar(QByteArrayView(corpo).sliced(desde, n));
        desde += n;
    }
    return decodificador.terminar();
}

}  // namespace

// First byte: a known Content-Type by its index, or the length of one taken from the input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    if (tamanho == 0)
        return 0;
    const QByteArray resto = fuzz::bytesDe(dados + 1, tamanho - 1);
    QByteArray contentType;
    QByteArray corpo;
    Familia familia = Familia::Desconhecida;
    if (dados[0] < tiposConhecidos.size()) {
        contentType = tiposConhecidos[dados[0]].contentType;
        familia = tiposConhecidos[dados[0]].familia;
        corpo = resto;
    } else {
        const qsizetype n = std::min<qsizetype>(dados[0] % 64, resto.size());
        contentType = resto.left(n);
        corpo = resto.mid(n);
    }

    const QString texto = decodificarCorpo(corpo, contentType);
    fuzz::exigir(emPedacos(corpo, contentType, dados, tamanho) == texto,
                 "the body decoded piece by piece is the body decoded whole");
    fuzz::exigir(fuzz::utf16Valido(texto), "the decoded text is valid UTF-16");
    fuzz::exigir(texto.size() <= corpo.size(), "no byte decodes to more than one unit");
    bool ascii = true;
    for (const char c : corpo)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        fuzz::exigir(texto == QString::fromLatin1(corpo), "ASCII reads the same in every charset");
    if (familia == Familia::UmByte)
        fuzz::exigir(texto.size() == corpo.size(), "a one-byte charset gives one unit per byte");
    const bool bom = corpo.startsWith("\xEF\xBB\xBF");
    if (familia == Familia::Utf8) {
        QStringDecoder inteiro(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        fuzz::exigir(texto == QString(inteiro.decode(corpo)),
                     "UTF-8 decodes as Qt's stateless decoder over the whole body");
    }
    if (familia == Familia::Utf8 && QByteArrayView(corpo).isValidUtf8() && !bom)
        fuzz::exigir(texto.toUtf8() == corpo, "valid UTF-8 decodes without loss");
    return 0;
}
