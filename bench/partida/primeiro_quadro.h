#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string_view>
#include <unistd.h>

// Ends a start-up at the first frame of its main window: the first expose
// arrives, the window paints it, and a round trip to the X server makes sure
// the server has the frame. The two moments (CLOCK_MONOTONIC, nanoseconds)
// go to a pipe; then a last step may run, and the process leaves at once:
// what comes after (teardown included) is not start-up.
class PrimeiroQuadro final : public QObject {
public:
    PrimeiroQuadro(QWindow* janela, int marca, std::function<void()> depois = {})
        : QObject(janela), marca_(marca), depois_(std::move(depois))
    {
        janela->installEventFilter(this);
    }

    static long long agora()
    {
        timespec t{};
        ::clock_gettime(CLOCK_MONOTONIC, &t);
        return t.tv_sec * 1000000000LL + t.tv_nsec;
    }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (evento->type() != QEvent::Expose || !static_cast<QWindow*>(objeto)->isExposed())
            return false;
        const long long chegada = agora();
        objeto->removeEventFilter(this);
        static_cast<QObject*>(objeto)->event(evento);  // the window paints its first frame
        const auto* x = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (xcb_connection_t* c = x ? x->connection() : nullptr)
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        const long long pintado = agora();
        if (depois_)
            depois_();
        if (marca_ >= 0) {
            const long long momentos[2] = {chegada, pintado};
            if (::write(marca_, momentos, sizeof momentos) != sizeof momentos)
                ::_exit(3);
        }
        std::fflush(nullptr);
        ::_exit(0);
    }

private:
    int marca_;
    std::function<void()> depois_;
};

// The value after an option among the arguments, or nullptr.
inline const char* valorDaOpcao(int argc, char** argv, std::string_view opcao)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (opcao == argv[i])
            return argv[i + 1];
    return nullptr;
}

// "--marca FD": where the two moments go (-1: nowhere).
inline int descritorDeMarca(int argc, char** argv)
{
    const char* valor = valorDaOpcao(argc, argv, "--marca");
    return valor ? std::atoi(valor) : -1;
}
