#include "common/marca_foco.h"

#include <QEvent>
#include <QImage>
#include <QMoveEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QWidget>

namespace {

constexpr int folga = 1;      // background left between the widget and the ring
constexpr int espessura = 3;  // the ring's width
constexpr int xadrez = 2;     // the side of one check

QBrush xadrezPretoEBranco()
{
    QImage imagem(2 * xadrez, 2 * xadrez, QImage::Format_RGB32);
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x)
            imagem.setPixel(x, y, ((x / xadrez + y / xadrez) % 2) ? 0xFFFFFFFFu : 0xFF000000u);
    return QBrush(imagem);
}

}  // namespace

void MarcaDeFoco::acompanhar(QWidget* alvo)
{
    alvo->installEventFilter(this);
    alvos_.append(alvo);
    if (QWidget* pai = alvo->parentWidget(); pai && !pais_.contains(pai)) {
        pai->installEventFilter(this);
        pais_.append(pai);
    }
}

QRect MarcaDeFoco::anelEm(const QRect& alvo)
{
    const int m = folga + espessura;
    return alvo.adjusted(-m, -m, m, m);
}

void MarcaDeFoco::desenhar(QPainter& pintor, const QRect& alvo)
{
    const QRect fora = anelEm(alvo);
    const QRect dentro = alvo.adjusted(-folga, -folga, folga, folga);
    pintor.save();
    pintor.setClipRegion(QRegion(fora).subtracted(QRegion(dentro)), Qt::IntersectClip);
    // The checks keep their place on the parent, so that a ring moved by one box stays the same ring.
    pintor.setBrushOrigin(0, 0);
    pintor.fillRect(fora, xadrezPretoEBranco());
    pintor.restore();
}

bool MarcaDeFoco::visivel(const QWidget* alvo)
{
    return alvo && alvo->isVisible() && alvo->hasFocus() && alvo->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

bool MarcaDeFoco::eventFilter(QObject* objeto, QEvent* evento)
{
    switch (evento->type()) {
    case QEvent::Paint:
        // The parent's background is painted by now; its own drawing and its children come over it.
        for (const QPointer<QWidget>& alvo : alvos_) {
            if (alvo && alvo->parentWidget() == objeto && visivel(alvo)) {
                QPainter pintor(static_cast<QWidget*>(objeto));
                desenhar(pintor, alvo->geometry());
            }
        }
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::KeyPress:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Hide:
        if (auto* alvo = qobject_cast<QWidget*>(objeto); alvo && alvos_.contains(alvo) && alvo->parentWidget()) {
            alvo->parentWidget()->update(anelEm(alvo->geometry()));
            if (evento->type() == QEvent::Move)
                alvo->parentWidget()->update(anelEm(QRect(static_cast<QMoveEvent*>(evento)->oldPos(), alvo->size())));
            if (evento->type() == QEvent::Resize)
                alvo->parentWidget()->update(anelEm(QRect(alvo->pos(), static_cast<QResizeEvent*>(evento)->oldSize())));
        }
        break;
    default:
        break;
    }
    return false;
}
