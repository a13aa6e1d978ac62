#pragma once

#include <QLabel>

// A label used as a button ("?"): Tab reaches it, and Space or Enter press it
// as a click does. The mouse's click is its owner's to tell; a key or a
// screen reader's press raises `acionado`. The mouse never gives it the focus.
class RotuloBotao final : public QLabel {
    Q_OBJECT
public:
    explicit RotuloBotao(QWidget* pai = nullptr);
    void acionar();

Q_SIGNALS:
    void acionado();

protected:
    void keyPressEvent(QKeyEvent* evento) override;
};
