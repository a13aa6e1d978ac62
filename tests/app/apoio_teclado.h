#pragma once

#include "tests/app/janela_teste.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// Waits until `janela` is the window the keys go to. QTest's wait for an
// active window holds already while the window it is transient for is
// active, before the new one has taken the keyboard: a key sent then would
// reach the owner.
inline bool esperarComOTeclado(QWidget* janela, int ms = 5000)
{
    return QTest::qWaitFor([janela] { return QApplication::activeWindow() == janela; }, ms);
}

// `abrir` does what opens a modal window of the kind `Janela`; `acao` runs
// on it while it is shown, once it has the keys; a window that `acao` leaves
// open is closed afterwards. False when no such window had the keys.
template <typename Janela>
bool naJanelaModal(const std::function<void()>& abrir, const std::function<void(Janela&)>& acao)
{
    bool rodou = false;
    const QPointer<QTimer> espera = quandoModalAbrir([&](QWidget* modal) {
        const QPointer<QWidget> aberta(modal);
        if (auto* janela = qobject_cast<Janela*>(modal); janela && esperarComOTeclado(janela)) {
            rodou = true;
            acao(*janela);
        }
        if (aberta && aberta->isVisible())
            aberta->close();
    });
    abrir();
    // Nothing opened: the watch must not wait on for a later test's window.
    delete espera.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return rodou;
}
