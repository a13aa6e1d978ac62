#include "common/rotulo_botao.h"

#include "common/acessiveis.h"

#include <QKeyEvent>

RotuloBotao::RotuloBotao(QWidget* pai) : QLabel(pai)
{
    instalarAcessiveis();
    setFocusPolicy(Qt::TabFocus);
}

void RotuloBotao::acionar()
{
    Q_EMIT acionado();
}

void RotuloBotao::keyPressEvent(QKeyEvent* evento)
{
    const bool semModificador = (evento->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int tecla = evento->key();
    if (semModificador && !evento->isAutoRepeat()
        && (tecla == Qt::Key_Space || tecla == Qt::Key_Return || tecla == Qt::Key_Enter)) {
        window()->setAttribute(Qt::WA_KeyboardFocusChange);
        acionar();
        return;
    }
    QLabel::keyPressEvent(evento);
}
