#pragma once

#include <QFont>
#include <QRect>
#include <QStringView>

#include <vector>

class QPainter;
class QPaintDevice;
class TabelaAvancos;

// A line too long to be laid out whole (a layout costs tens of bytes a
// character): measured and drawn in pieces, each laid out on its own, so that
// what it costs follows the piece and not the line. Pieces end after a space
// where one is near, so that words are shaped whole; a run of right-to-left
// words is reordered within its piece.
class LinhaLonga {
public:
    // Longer than this, in UTF-16 units, a line is drawn in pieces.
    static constexpr qsizetype limite = 8192;

    LinhaLonga(QStringView linha, const QFont& fonte, QPaintDevice* dispositivo, TabelaAvancos& tabela);

    qreal largura() const { return posicoes_.back(); }
    // The height of one line of the text, from its first piece.
    qreal altura() const { return altura_; }
    // Where each piece starts, the line's length last.
    const std::vector<qsizetype>& cortes() const { return cortes_; }
    // Draws what falls between `esquerdaVisivel` and `direitaVisivel` of
    // the line that starts at `origem` (its top left), left to right, in the
    // painter's pen.
    void desenhar(QPainter* pintor, QStringView linha, QPointF origem, qreal esquerdaVisivel,
                  qreal direitaVisivel) const;

private:
    QFont fonte_;
    std::vector<qsizetype> cortes_;  // piece k runs from cortes_[k] up to cortes_[k + 1]
    std::vector<qreal> posicoes_;    // where piece k starts; the last is the line's width
    qreal altura_ = 0;
};
