#include "common/linha_longa.h"

#include "common/avancos.h"
#include "common/texto.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <array>

namespace {

constexpr qsizetype pedacoMaximo = 1024;
// Enough of the text after a cut to tell whether a character goes on across it.
constexpr qsizetype olharAdiante = 32;

// Where the piece that starts at `inicio` ends: after the last space of its
// second half, or else at the last boundary between two characters as the
// player sees them, so that no emoji, flag, letter with its marks or joined
// sequence is drawn in halves. A single character longer than a piece (a
// letter under thousands of marks) is cut where no surrogate pair is split.
qsizetype fimDoPedaco(QStringView linha, qsizetype inicio)
{
    const qsizetype fim = std::min(inicio + pedacoMaximo, linha.size());
    if (fim == linha.size())
        return fim;
    for (qsizetype i = fim; i > inicio + pedacoMaximo / 2; --i)
        if (linha[i - 1] == u' ' && !linha[i].isMark())
            return i;
    // What follows the cut decides whether it is a boundary: the span looks a little past it.
    const qsizetype alcance = std::min(fim + olharAdiante, linha.size()) - inicio;
    std::array<unsigned char, pedacoMaximo + olharAdiante + 1> atributos;
    QTextBoundaryFinder limites(QTextBoundaryFinder::Grapheme, linha.sliced(inicio, alcance), atributos.data(),
                                qsizetype(atributos.size()));
    limites.setPosition(fim - inicio);
    if (limites.isAtBoundary())
        return fim;
    if (const qsizetype anterior = limites.toPreviousBoundary(); anterior > 0)
        return inicio + anterior;
    qsizetype corte = fim;
    while (corte > inicio + 1 && linha[corte].isLowSurrogate())
        --corte;
    return corte;
}

// One line, left to right whatever its script, never wrapped.
void dispor(QTextLayout& disposicao)
{
    QTextOption opcao;
    opcao.setTextDirection(Qt::LeftToRight);
    opcao.setWrapMode(QTextOption::ManualWrap);
    disposicao.setTextOption(opcao);
    disposicao.beginLayout();
    QTextLine linha = disposicao.createLine();
    if (linha.isValid()) {
        linha.setLineWidth(1e9);
        linha.setPosition(QPointF(0, 0));
    }
    disposicao.endLayout();
}

}  // namespace

LinhaLonga::LinhaLonga(QStringView linha, const QFont& fonte, QPaintDevice* dispositivo, TabelaAvancos& tabela)
    : fonte_(fonte)
{
    const QFontMetricsF medidas(fonte, dispositivo);
    qreal x = 0;
    for (qsizetype inicio = 0; inicio < linha.size();) {
        const qsizetype fim = fimDoPedaco(linha, inicio);
        const QStringView pedaco = linha.sliced(inicio, fim - inicio);
        quint16 marcas = 0;
        const quint64 soma = tabela.somar(pedaco, marcas);
        cortes_.push_back(inicio);
        posicoes_.push_back(x);
        // Characters drawn one by one are as wide as their advances; the
        // others only their layout can tell.
        x += (marcas & TabelaAvancos::formado) ? medidas.horizontalAdvance(textoExibido(pedaco)) : qreal(soma) / 64;
        inicio = fim;
    }
    cortes_.push_back(linha.size());
    posicoes_.push_back(x);
    QTextLayout primeiro(textoExibido(linha.first(std::min(linha.size(), pedacoMaximo))), fonte_, dispositivo);
    dispor(primeiro);
    altura_ = primeiro.lineCount() > 0 ? primeiro.lineAt(0).height() : medidas.height();
}

void LinhaLonga::desenhar(QPainter* pintor, QStringView linha, QPointF origem, qreal esquerdaVisivel,
                          qreal direitaVisivel) const
{
    const qsizetype pedacos = qsizetype(cortes_.size()) - 1;
    // The first piece that ends inside the visible part.
    auto k = qsizetype(std::upper_bound(posicoes_.begin(), posicoes_.end(), esquerdaVisivel - origem.x())
                       - posicoes_.begin())
             - 1;
    for (k = std::max<qsizetype>(k, 0); k < pedacos && origem.x() + posicoes_[k] <= direitaVisivel; ++k) {
        QTextLayout disposicao(textoExibido(linha.sliced(cortes_[k], cortes_[k + 1] - cortes_[k])), fonte_,
                               pintor->device());
        dispor(disposicao);
        disposicao.draw(pintor, QPointF(origem.x() + posicoes_[k], origem.y()));
    }
}
