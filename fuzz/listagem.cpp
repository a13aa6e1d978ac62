// The result-listing rule, the display rules of the secondary window and
// the lines as shown.
#include "common/texto.h"
#include "fuzz/apoio_fuzz.h"
#include "search/listagem.h"

using namespace Qt::StringLiterals;

namespace {

void conferirListagem(const QString& resposta)
{
    const Listagem listagem = listarResultados(resposta);
    struct {
        bool semResultados;
        QStringList linhas;
        QString rotulo;
    } const l{listagem.semResultados, listagem.linhas.paraLista(), listagem.rotulo};
    const bool vazia = resposta.isEmpty() || resposta == u"sem resultados"_s;
    fuzz::exigir(l.semResultados == vazia, "only an empty answer or \"sem resultados\" finds nothing");
    if (vazia) {
        fuzz::exigir(l.linhas.isEmpty() && l.rotulo == u"sem resultados"_s, "nothing found lists nothing");
        return;
    }
    const qsizetype pares = resposta.count(u"\r\n"_s);
    fuzz::exigir(l.linhas.size() == (pares == 0 ? 1 : pares), "one line per CR LF, or the whole answer");
    const QString rotulo = l.linhas.size() == 1 ? u"1 resultado"_s
                                                : QString::number(l.linhas.size()) + u" resultados"_s;
    fuzz::exigir(l.rotulo == rotulo, "the count label is the number of lines listed");
    if (pares == 0) {
        fuzz::exigir(l.linhas.first() == resposta, "a single line is listed whole");
        return;
    }
    const QString ate = resposta.left(resposta.lastIndexOf(u"\r\n"_s) + 2);
    fuzz::exigir(l.linhas.join(u"\r\n"_s) + u"\r\n"_s == ate,
                 "the lines are the answer up to its last CR LF, untouched");
}

void conferirJanela(const QString& resposta)
{
    const auto detalhes = linhasDetalhes(resposta);
    const auto ranking = linhasRanking(resposta);
    fuzz::exigir(detalhes.has_value() == !resposta.isEmpty() && ranking.has_value() == !resposta.isEmpty(),
                 "only an empty answer says \"sem dados\"");
    if (!detalhes)
        return;
    QStringList naoBrancas;
    for (const QString& peca : resposta.split(u"\r\n"_s))
        if (!apararEspacos(peca).isEmpty())
            naoBrancas << peca;
    fuzz::exigir(*detalhes == naoBrancas, "details are the pieces that are not blank, in order");
    QStringList semEspacamento;
    for (qsizetype i = 0; i < ranking->size(); ++i) {
        const QString& linha = ranking->at(i);
        fuzz::exigir(!linha.contains(u"\r\n"_s), "no line of the window holds CR LF");
        semEspacamento << linha;
        if (linha.startsWith(u"    Inv"_s)) {
            fuzz::exigir(i + 1 < ranking->size() && ranking->at(i + 1).isEmpty(), "an empty line follows \"    Inv\"");
            ++i;
        }
    }
    fuzz::exigir(semEspacamento == *detalhes, "the ranking adds nothing but the empty lines");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const QString resposta = fuzz::textoDe(dados, tamanho);
    conferirListagem(resposta);
    conferirJanela(resposta);
    for (const QString& linha : listarResultados(resposta).linhas.paraLista()) {
        fuzz::exigir(ehLinhaDeLoterica(linha) == linha.contains(u';'), "a shop line is one with ';'");
        const QString exibida = textoExibido(linha);
        qsizetype j = 0;
        for (const QChar c : linha) {
            if (ehControleDeDirecao(c))
                continue;
            const bool controle = c.category() == QChar::Other_Control || c == QChar::LineSeparator
                                  || c == QChar::ParagraphSeparator;
            fuzz::exigir(j < exibida.size() && (controle && c != u'\t' ? exibida[j] != c : exibida[j] == c),
                         "a line is shown with its direction controls gone and only its controls shown as pictures");
            fuzz::exigir(exibida[j].category() != QChar::Other_Control || exibida[j] == u'\t',
                         "no control but TAB is drawn as it is");
            ++j;
        }
        fuzz::exigir(j == exibida.size(), "a line is shown one unit for one");
    }
    return 0;
}
