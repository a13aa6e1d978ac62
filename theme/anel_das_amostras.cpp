/*
 * Watches the window's direct children through one event filter. A key, focus or hide event on a
 * swatch queues a repaint of the controls its ring crosses; their paint events come back here,
 * where the rings then showing are drawn into them.
 */
#include "theme/anel_das_amostras.h"

#include "common/caixa_cor.h"
#include "common/marca_foco.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

AnelDasAmostras::AnelDasAmostras(QWidget* janela, const QList<CaixaCor*>& amostras) : QObject(janela), janela_(janela)
{
    auto* marca = new MarcaDeFoco(this);
    for (CaixaCor* amostra : amostras) {
        amostras_.append(amostra);
        marca->acompanhar(amostra);
        amostra->installEventFilter(this);
    }
    // The children are looked up once, so a control added later would not get the ring.
    for (QWidget* controle : janela->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!amostras.contains(qobject_cast<CaixaCor*>(controle)))
            controle->installEventFilter(this);
}

bool AnelDasAmostras::eventFilter(QObject* objeto, QEvent* evento)
{
    auto* amostra = qobject_cast<CaixaCor*>(objeto);
    // A destroyed swatch leaves a null QPointer, which a failed cast would match without the null
    // test.
    const bool ehAmostra = amostra && amostras_.contains(amostra);
    switch (evento->type()) {
    // A key may be the first of the window's, which makes the ring show.
    case QEvent::KeyPress:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Hide:
        if (ehAmostra)
            repintarCobertos(amostra);
        break;
    case QEvent::Paint:
        if (!ehAmostra)
            pintarPorCima(static_cast<QWidget*>(objeto));
        break;
    default:
        break;
    }
    return false;
}

void AnelDasAmostras::repintarCobertos(const CaixaCor* amostra)
{
    // In window coordinates, while update() takes the control's: a ring at (8, 40) becomes (-2,
    // -10) for a control at (10, 50).
    const QRect anel = MarcaDeFoco::anelEm(amostra->geometry());
    for (QWidget* controle : janela_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!amostras_.contains(qobject_cast<CaixaCor*>(controle)) && controle->geometry().intersects(anel))
            controle->update(anel.translated(-controle->pos()));
}

// The control's background is painted by now, over the ring; its own
// drawing comes after, as it does over the window's.
void AnelDasAmostras::pintarPorCima(QWidget* controle)
{
    for (const QPointer<CaixaCor>& amostra : amostras_) {
        if (!MarcaDeFoco::visivel(amostra)
            || !MarcaDeFoco::anelEm(amostra->geometry()).intersects(controle->geometry()))
            continue;
        // Destroyed at the end of each pass, before the control opens its own painter: a widget
        // takes one at a time.
        QPainter pintor(controle);
        pintor.translate(-controle->pos());
        MarcaDeFoco::desenhar(pintor, amostra->geometry());
    }
}
