#include "board/concurso.h"

#include "common/texto.h"

#include <algorithm>
#include <cstddef>

using namespace Qt::StringLiterals;

namespace {

const QString separadorBlocos = u"\r\n\r\n"_s;

}  // namespace

bool ehConcurso(const QString& resposta)
{
    return resposta.contains(separadorBlocos);
}

std::array<LegendasLinha, linhasTabuleiro> carregarConcurso(const QString& resposta)
{
    std::array<LegendasLinha, linhasTabuleiro> legendas{};
    // split scans left to right without overlap: three CR LF pairs leave one CR LF on the next block.
    const QStringList blocos = resposta.split(separadorBlocos, Qt::KeepEmptyParts);
    const qsizetype usados = std::min<qsizetype>(blocos.size(), linhasTabuleiro);
    for (qsizetype k = 0; k < usados; ++k) {
        const QString& bloco = blocos.at(k);
        if (!bloco.contains(crlf))
            continue;
        const QStringList linhas = cortarEmCrlf(bloco);
        LegendasLinha& linha = legendas[static_cast<std::size_t>(k)];
        linha.label1 = linhas.at(1) + u" %"_s + espacoDasLegendas + linhas.at(0);
        linha.label3 = QString::number(k + 1);
        if (linhas.size() > 4)
            linha.label2 = linhas.at(3) + espacoDasLegendas + linhas.at(4) + u" %"_s;
        if (linhas.size() > 2)
            linha.label6 = linhas.at(2) + u" %"_s;
    }
    return legendas;
}
