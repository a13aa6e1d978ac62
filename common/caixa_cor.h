#pragma once

#include "common/cor.h"

#include <QWidget>

// A colour box: shows one colour and reports the released mouse button
// (left 1, right 2, middle 4) and clicks. A screen reader sees a button
// whose press is the left button's (common/acessiveis.h).
class CaixaCor final : public QWidget {
    Q_OBJECT
public:
    explicit CaixaCor(QWidget* parent = nullptr);
    Cor cor() const { return cor_; }
    void definirCor(Cor cor);
    // A release of `botao` that comes from a key or from an assistive
    // technology: the same signals as that release of the mouse over the box.
    void acionar(int botao);

Q_SIGNALS:
    void botaoSolto(int botao);
    void clicado();

protected:
    void paintEvent(QPaintEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;

private:
    Cor cor_ = corBranca;
    bool pressionado_ = false;
};
