#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

// A second start asks the running instance to come to the front, through a
// socket in the lock's folder (the user's alone). The socket takes that one
// request and nothing else.
class ChamadaAFrente final : public QObject {
public:
    // In the running instance, which holds the lock in pasta.
    ChamadaAFrente(const QString& pasta, std::function<void()> aoChamar, QObject* pai);
    // From a second start; true when the running one was asked. Waits at most
    // a fraction of a second.
    static bool chamar(const QString& pasta);

private:
    void atender();

    QLocalServer* servidor_;
    std::function<void()> aoChamar_;
};
