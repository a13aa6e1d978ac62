#pragma once

#include <QWidget>

class QLabel;

// What makes a label used as a button ("?") a button for the keyboard and a
// screen reader, without touching the label: a widget of its place and size
// that draws nothing and lets the mouse through, which Tab reaches and on
// which Space or Enter press as the label's click does. (A label that takes
// the focus itself lays its text out otherwise, a pixel off.) The mouse's
// click stays the label's owner's to tell; a key or a screen reader's press
// raises `acionado`.
class BotaoDeRotulo final : public QWidget {
    Q_OBJECT
public:
    explicit BotaoDeRotulo(QLabel* rotulo);
    QLabel* rotulo() const { return rotulo_; }
    void acionar();

Q_SIGNALS:
    void acionado();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

private:
    QLabel* rotulo_;
};
