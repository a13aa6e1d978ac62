// The header-text rule and the body's apostrophes.
#include "fuzz/apoio_fuzz.h"
#include "net/texto_requisicao.h"

using namespace Qt::StringLiterals;

namespace {

bool aparado(const QString& texto)
{
    return !texto.startsWith(u' ') && !texto.endsWith(u' ');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const QString texto = fuzz::textoDe(dados, tamanho);
    const QList<Cabecalho> cabecalhos = lerCabecalhos(texto);
    const bool temCrlf = texto.contains(u"\r\n"_s);
    if (!texto.contains(u": "_s))
        fuzz::exigir(cabecalhos.isEmpty(), "no \": \", no header");
    qsizetype linhasComSeparador = 0;
    for (const QString& linha : texto.split(u"\r\n"_s))
        linhasComSeparador += linha.contains(u": "_s) ? 1 : 0;
    fuzz::exigir(cabecalhos.size() == linhasComSeparador, "one header per line holding \": \"");
    for (const Cabecalho& c : cabecalhos) {
        fuzz::exigir(aparado(c.nome) && aparado(c.valor), "spaces at both ends are removed");
        fuzz::exigir(!c.nome.contains(u": "_s) && !c.valor.contains(u": "_s), "name and value end at a \": \"");
        if (temCrlf)
            fuzz::exigir(!c.nome.contains(u"\r\n"_s) && !c.valor.contains(u"\r\n"_s), "a header stays on its line");
        fuzz::exigir(texto.contains(c.nome) && texto.contains(c.valor), "names and values come from the text");
    }

    const QString corpo = trocarApostrofos(texto);
    fuzz::exigir(corpo.size() == texto.size() && !corpo.contains(u'\''), "apostrophes are replaced one for one");
    for (qsizetype i = 0; i < texto.size(); ++i)
        fuzz::exigir(corpo.at(i) == (texto.at(i) == u'\'' ? QChar(u'"') : texto.at(i)),
                     "nothing else in the body changes");
    return 0;
}
