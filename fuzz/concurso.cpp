// Contest loading: whatever the server sends, each row gets the captions of
// its own block and nothing else.
#include "board/concurso.h"
#include "fuzz/apoio_fuzz.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// The blocks, cut by a plain left-to-right scan without overlap.
QStringList blocosPorVarredura(const QString& texto)
{
    const QString separador = u"\r\n\r\n"_s;
    QStringList blocos;
    qsizetype inicio = 0;
    for (qsizetype i = texto.indexOf(separador); i >= 0; i = texto.indexOf(separador, inicio)) {
        blocos << texto.mid(inicio, i - inicio);
        inicio = i + 4;
    }
    blocos << texto.mid(inicio);
    return blocos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const QString resposta = fuzz::textoDe(dados, tamanho);
    fuzz::exigir(ehConcurso(resposta) == resposta.contains(u"\r\n\r\n"_s),
                 "a contest is an answer holding CR LF CR LF");

    const auto legendas = carregarConcurso(resposta);
    const QStringList blocos = blocosPorVarredura(resposta);
    for (int k = 0; k < linhasTabuleiro; ++k) {
        const LegendasLinha& l = legendas[std::size_t(k)];
        const QString bloco = blocos.value(k);
        if (!bloco.contains(u"\r\n"_s)) {
            fuzz::exigir(!l.label1 && !l.label2 && !l.label3 && !l.label6, "a block without CR LF leaves its row");
            continue;
        }
        const QStringList linhas = bloco.split(u"\r\n"_s);
        fuzz::exigir(l.label3 == QString::number(k + 1), "the row number is k + 1");
        fuzz::exigir(l.label1 == linhas.at(1) + u" %     "_s + linhas.at(0), "Label1 is line 1, the gap, line 0");
        fuzz::exigir(l.label6.has_value() == (linhas.size() > 2), "Label6 only when line 2 exists");
        fuzz::exigir(l.label2.has_value() == (linhas.size() > 4), "Label2 only when line 4 exists");
        if (l.label6)
            fuzz::exigir(*l.label6 == linhas.at(2) + u" %"_s, "Label6 is line 2 and the sign");
        if (l.label2)
            fuzz::exigir(*l.label2 == linhas.at(3) + u"     "_s + linhas.at(4) + u" %"_s,
                         "Label2 is line 3, the gap, line 4 and the sign");
    }
    return 0;
}
