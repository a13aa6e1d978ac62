#include "common/caixa_cor.h"

#include "common/acessiveis.h"

#include <QColor>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

CaixaCor::CaixaCor(QWidget* parent) : QWidget(parent)
{
    instalarAcessiveis();
}

void CaixaCor::acionar(int botao)
{
    const QPointer<CaixaCor> vivo(this);
    Q_EMIT botaoSolto(botao);
    if (botao == 1 && vivo)
        Q_EMIT clicado();
}

void CaixaCor::definirCor(Cor cor)
{
    cor_ = cor;
    // Handlers may block the interface thread right after painting a mark.
    repaint();
}

void CaixaCor::paintEvent(QPaintEvent*)
{
    QPainter pintor(this);
    pintor.fillRect(rect(), QColor(vermelho(cor_), verde(cor_), azul(cor_)));
    // A thin edge, so a box whose colour is the window's can still be found.
    pintor.setPen(QColor(0x80, 0x80, 0x80));
    pintor.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CaixaCor::mousePressEvent(QMouseEvent* evento)
{
    if (evento->button() == Qt::LeftButton)
        pressionado_ = true;
    evento->accept();
}

void CaixaCor::mouseReleaseEvent(QMouseEvent* evento)
{
    int botao = 0;
    switch (evento->button()) {
    case Qt::LeftButton:
        botao = 1;
        break;
    case Qt::RightButton:
        botao = 2;
        break;
    case Qt::MiddleButton:
        botao = 4;
        break;
    default:
        break;
    }
    const bool clique = botao == 1 && pressionado_ && rect().contains(evento->position().toPoint());
    if (botao == 1)
        pressionado_ = false;
    evento->accept();

    // A handler may close the window that owns this box.
    const QPointer<CaixaCor> vivo(this);
    if (botao != 0)
        Q_EMIT botaoSolto(botao);
    if (clique && vivo)
        Q_EMIT clicado();
}
