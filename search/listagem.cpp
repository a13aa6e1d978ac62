#include "search/listagem.h"

#include "common/texto.h"

using namespace Qt::StringLiterals;

namespace {

const QString semResultadosTexto = u"sem resultados"_s;
const QString prefixoInv = u"    Inv"_s;

// Every piece that is not blank, untrimmed; with the ranking's extra empty line.
QStringList naoBrancas(const QString& resposta, bool separarInv)
{
    QStringList linhas;
    for (const QString& peca : cortarEmCrlf(resposta)) {
        if (apararEspacos(peca).isEmpty())
            continue;
        linhas << peca;
        if (separarInv && peca.startsWith(prefixoInv))
            linhas << QString();
    }
    return linhas;
}

// Where each piece before a CR LF ends, in one scan, as limits into the
// answer itself: no line is copied. Looking for the lone CR is a vectorised
// search, markedly faster on huge answers than searching for the pair.
std::vector<qsizetype> limitesDasLinhas(QStringView texto)
{
    std::vector<qsizetype> limites{0};
    for (qsizetype cr = texto.indexOf(u'\r'); cr >= 0; cr = texto.indexOf(u'\r', cr + 1)) {
        if (cr + 1 < texto.size() && texto.at(cr + 1) == u'\n')
            limites.push_back(cr + 2);
    }
    return limites;
}

}  // namespace

Listagem listarResultados(const QString& resposta)
{
    Listagem listagem;
    if (resposta.isEmpty() || resposta == semResultadosTexto) {
        listagem.semResultados = true;
        listagem.rotulo = semResultadosTexto;
        return listagem;
    }
    std::vector<qsizetype> limites = limitesDasLinhas(resposta);
    // One line without CR LF is the whole answer, as if a CR LF followed it.
    if (limites.size() == 1)
        limites.push_back(resposta.size() + 2);
    listagem.linhas = LinhasTexto(resposta, std::move(limites));
    const qsizetype n = listagem.linhas.size();
    listagem.rotulo = n == 1 ? u"1 resultado"_s : QString::number(n) + u" resultados"_s;
    return listagem;
}

bool ehLinhaDeLoterica(const QString& linha)
{
    return linha.contains(u';');
}

std::optional<QStringList> linhasDetalhes(const QString& resposta)
{
    if (resposta.isEmpty())
        return std::nullopt;
    return naoBrancas(resposta, false);
}

std::optional<QStringList> linhasRanking(const QString& resposta)
{
    if (resposta.isEmpty())
        return std::nullopt;
    return naoBrancas(resposta, true);
}
