#include "board/concurso.h"

#include "common/texto.h"

#include <algorithm>
#include <cstddef>

using namespace Qt::StringLiterals;

namespace {

const QString separadorBlocos = u"\r\n\r\n"_s;

// The lines of block k for row k, where the block holds a CR LF at all.
std::array<std::optional<QStringList>, linhasTabuleiro> linhasDosBlocos(const QString& resposta)
{
    std::array<std::optional<QStringList>, linhasTabuleiro> linhas{};
    // split scans left to right without overlap: three CR LF pairs leave one CR LF on the next block.
    const QStringList blocos = resposta.split(separadorBlocos, Qt::KeepEmptyParts);
    const qsizetype usados = std::min<qsizetype>(blocos.size(), linhasTabuleiro);
    for (qsizetype k = 0; k < usados; ++k) {
        if (blocos.at(k).contains(crlf))
            linhas[static_cast<std::size_t>(k)] = cortarEmCrlf(blocos.at(k));
    }
    return linhas;
}

}  // namespace

bool ehConcurso(const QString& resposta)
{
    return resposta.contains(separadorBlocos);
}

std::array<LegendasLinha, linhasTabuleiro> carregarConcurso(const QString& resposta)
{
    std::array<LegendasLinha, linhasTabuleiro> legendas{};
    const auto blocos = linhasDosBlocos(resposta);
    for (std::size_t k = 0; k < blocos.size(); ++k) {
        if (!blocos[k])
            continue;
        const QStringList& linhas = *blocos[k];
        LegendasLinha& linha = legendas[k];
        linha.label1 = linhas.at(1) + u" %"_s + espacoDasLegendas + linhas.at(0);
        linha.label3 = QString::number(k + 1);
        if (linhas.size() > 4)
            linha.label2 = linhas.at(3) + espacoDasLegendas + linhas.at(4) + u" %"_s;
        if (linhas.size() > 2)
            linha.label6 = linhas.at(2) + u" %"_s;
    }
    return legendas;
}

std::array<LeituraLinha, linhasTabuleiro> lerConcurso(const QString& resposta)
{
    std::array<LeituraLinha, linhasTabuleiro> leituras{};
    const auto blocos = linhasDosBlocos(resposta);
    for (std::size_t k = 0; k < blocos.size(); ++k) {
        if (!blocos[k])
            continue;
        const QStringList& linhas = *blocos[k];
        LeituraLinha& linha = leituras[k];
        linha.label1 = linhas.at(0) + u", "_s + linhas.at(1) + u" %"_s;
        linha.time1 = linhas.at(0);
        if (linhas.size() > 4) {
            linha.label2 = linhas.at(4) + u" %, "_s + linhas.at(3);
            linha.time2 = linhas.at(3);
        }
        if (linhas.size() > 2)
            linha.label6 = u"empate, "_s + linhas.at(2) + u" %"_s;
    }
    return leituras;
}
