#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

// Waits until `janela` is the window the keys go to. QTest's wait for an
// active window holds already while the window it is transient for is
// active, before the new one has taken the keyboard: a key sent then would
// reach the owner.
inline bool esperarComOTeclado(QWidget* janela, int ms = 5000)
{
    return QTest::qWaitFor([janela] { return QApplication::activeWindow() == janela; }, ms);
}
