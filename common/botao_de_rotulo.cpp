/*
 * Keeps an undrawn, focusable widget in step with a label: a filter on the label's events copies
 * its geometry, while keys and assistive presses both end in acionar, which raises the signal.
 */
#include "common/botao_de_rotulo.h"

#include "common/acessiveis.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>

BotaoDeRotulo::BotaoDeRotulo(QLabel* rotulo) : QWidget(rotulo->parentWidget()), rotulo_(rotulo)
{
    instalarAcessiveis();
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // Both widgets have the same parent, so the label's geometry holds here unconverted.
    setGeometry(rotulo->geometry());
    rotulo->installEventFilter(this);
    // Under the label, where nothing of it could ever cover the label's text.
    stackUnder(rotulo);
}

void BotaoDeRotulo::acionar()
{
    Q_EMIT acionado();
}

bool BotaoDeRotulo::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == rotulo_ && (evento->type() == QEvent::Move || evento->type() == QEvent::Resize))
        setGeometry(rotulo_->geometry());
    // False lets the label still handle its own event.
    return false;
}

void BotaoDeRotulo::keyPressEvent(QKeyEvent* evento)
{
    const bool semModificador = (evento->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int tecla = evento->key();
    if (semModificador && (tecla == Qt::Key_Space || tecla == Qt::Key_Return || tecla == Qt::Key_Enter)) {
        // A held key presses once; its repeats are swallowed too, never reaching the parent.
        if (!evento->isAutoRepeat()) {
            window()->setAttribute(Qt::WA_KeyboardFocusChange);
            acionar();
        }
        return;
    }
    QWidget::keyPressEvent(evento);
}

void BotaoDeRotulo::paintEvent(QPaintEvent*) {}
