/*
 * Watches the X11 events for a change of _NET_FRAME_EXTENTS on one window and queues a callback
 * for each. The filter is installed only once the server has given the property's atom; until then
 * extensoes_ is 0, which also tells the destructor that there is nothing to remove.
 */
#include "app/quadro_x11.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

QuadroX11::QuadroX11(QWidget& janela, std::function<void()> mudou) : janela_(janela), mudou_(std::move(mudou))
{
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* conexao = x11->connection();
    constexpr char nome[] = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t* resposta = xcb_intern_atom_reply(conexao,
                                                              xcb_intern_atom(conexao, 0, std::strlen(nome), nome),
                                                              nullptr);
    if (!resposta)
        return;
    extensoes_ = resposta->atom;
    std::free(resposta);
    qApp->installNativeEventFilter(this);
}

QuadroX11::~QuadroX11()
{
    // qApp is null once the application object is gone.
    if (extensoes_ && qApp)
        qApp->removeNativeEventFilter(this);
}

bool QuadroX11::nativeEventFilter(const QByteArray& tipo, void* mensagem, qintptr*)
{
    if (tipo != "xcb_generic_event_t")
        return false;
    const auto* evento = static_cast<const xcb_generic_event_t*>(mensagem);
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    if ((evento->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* propriedade = static_cast<const xcb_property_notify_event_t*>(mensagem);
    // internalWinId() reads the id without forcing a native window into being, as winId() would.
    if (propriedade->atom == extensoes_ && janela_.internalWinId() == propriedade->window)
        QMetaObject::invokeMethod(&janela_, mudou_, Qt::QueuedConnection);
    return false;
}
