#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class CaixaCor;
class QWidget;

// The editor's swatches' focus ring: the board's (common/marca_foco.h), drawn
// on the window under its children. The check box stands over the text
// swatch's lowest pixel and so over its ring's lower edge: a control that
// covers part of a ring has that part drawn on its background too, and is
// repainted wherever the ring comes or goes, which a repaint of the window
// under it would leave as it was.
class AnelDasAmostras final : public QObject {
public:
    AnelDasAmostras(QWidget* janela, const QList<CaixaCor*>& amostras);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void repintarCobertos(const CaixaCor* amostra);
    void pintarPorCima(QWidget* controle);

    QWidget* janela_;
    QList<QPointer<CaixaCor>> amostras_;
};
