// What goes on the wire for a URL text: only printable ASCII, and the text's
// own bytes where they may stand raw.
#include "fuzz/apoio_fuzz.h"
#include "net/texto_requisicao.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const QString url = tamanho % 2 ? fuzz::textoDe(dados, tamanho) : fuzz::utf16De(dados, tamanho);
    const QByteArray fio = urlParaFio(url);
    const QByteArray utf8 = url.toUtf8();
    qsizetype escapados = 0;
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        escapados += (b <= 0x20 || b >= 0x7F) ? 1 : 0;
    }
    for (const char c : fio)
        fuzz::exigir(c > 0x20 && c < 0x7F, "the request line gets printable ASCII only");
    fuzz::exigir(fio.size() == utf8.size() + 2 * escapados, "each escaped byte becomes three");
    if (!utf8.contains('%'))
        fuzz::exigir(QByteArray::fromPercentEncoding(fio) == utf8, "unescaping gives back the bytes");
    return 0;
}
