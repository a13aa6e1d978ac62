// The two requests that carry text from outside (the shop search text and a
// result line): the value can neither cut the request nor change on the way.
#include "fuzz/apoio_fuzz.h"
#include "net/pedidos.h"
#include "net/texto_requisicao.h"

using namespace Qt::StringLiterals;

namespace {

const QString base = u"http://127.0.0.1:455"_s;
const QString user = u"-1234567"_s;
const QString hora = u"45296,52"_s;

void conferir(const QString& url, const QString& antes, const QString& depois, const QString& texto)
{
    fuzz::exigir(url.startsWith(antes) && url.endsWith(depois), "the pieces around the value stay in place");
    const QString valor = url.mid(antes.size(), url.size() - antes.size() - depois.size());
    for (const QChar c : valor) {
        const char16_t u = c.unicode();
        fuzz::exigir(u > 0x20 && u < 0x7F, "the value is printable ASCII");
        fuzz::exigir(u != u'&' && u != u'#' && u != u'?', "no raw '&', '#' or '?' in the value");
    }
    fuzz::exigir(urlParaFio(valor) == valor.toLatin1(), "the wire needs no further escape in the value");
    // Compared as bytes: a decoder that drops a leading U+FEFF is the reader's business.
    if (fuzz::utf16Valido(texto))
        fuzz::exigir(QByteArray::fromPercentEncoding(valor.toLatin1()) == texto.toUtf8(),
                     "decoding the value gives the text back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const QString texto = tamanho % 2 ? fuzz::textoDe(dados, tamanho) : fuzz::utf16De(dados, tamanho);
    conferir(pedidos::pesquisaLoterica(base, texto, user, hora), base + u"/PesquisarJogosPeloCdigo="_s,
             u"&user=-1234567&versao= 2.3&phone=C&timer=45296,52"_s, texto);
    conferir(pedidos::detalhesLoterica(base, texto, user, hora), base + u"/loteca.php?PegarLoterica="_s,
             u"&versao= 2.3&phone=C&user=-1234567&timer=45296,52"_s, texto);
    return 0;
}
