#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class QPainter;
class QWidget;

// The mark of the keyboard's focus on widgets that draw none of their own
// (the board's boxes, the "?"): a ring of black and white checks drawn on
// the parent, one pixel clear of the widget all round. Two tones in small
// checks read on any background and as no colour of the board's marks,
// whatever the theme; the widget itself is drawn exactly as without it. As
// the toolkit's style does for its own controls, the ring shows only once
// the keyboard has been used in the window, so a mouse player never sees it.
class MarcaDeFoco final : public QObject {
public:
    using QObject::QObject;
    void acompanhar(QWidget* alvo);
    // The ring's outer edge around `alvo` (a rectangle of its parent).
    static QRect anelEm(const QRect& alvo);
    static void desenhar(QPainter& pintor, const QRect& alvo);
    // True while `alvo` shows the ring.
    static bool visivel(const QWidget* alvo);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    QList<QPointer<QWidget>> alvos_;
    QList<QPointer<QWidget>> pais_;
};
