#pragma once

#include <QEvent>
#include <QObject>
#include <QWindow>

#include <cstdio>
#include <unistd.h>

// Leaves the process at the window's first expose: start-up ends there, and
// what comes after (teardown included) is not part of it.
class SaidaNoExpose final : public QObject {
public:
    explicit SaidaNoExpose(QWindow* janela) : QObject(janela) { janela->installEventFilter(this); }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (evento->type() == QEvent::Expose && static_cast<QWindow*>(objeto)->isExposed()) {
            std::fflush(nullptr);
            ::_exit(0);
        }
        return false;
    }
};
