/*
 * One side listens on a local socket and runs a callback when the right line arrives; the other
 * connects, writes that line and reports whether it was sent. Both build the socket's path from
 * the folder they are given, so they meet only when it is the same.
 */
#include "app/chamada_frente.h"

#include <QLocalServer>
#include <QLocalSocket>

using namespace Qt::StringLiterals;

namespace {

constexpr char pedido[] = "frente\n";
constexpr int esperaMs = 500;

QString caminhoSocket(const QString& pasta)
{
    return pasta + u"/quinvara.frente"_s;
}

}  // namespace

ChamadaAFrente::ChamadaAFrente(const QString& pasta, std::function<void()> aoChamar, QObject* pai)
    : QObject(pai), servidor_(new QLocalServer(this)), aoChamar_(std::move(aoChamar))
{
    // Whoever holds the lock owns the name: a socket left there is a dead instance's.
    QLocalServer::removeServer(caminhoSocket(pasta));
    servidor_->setSocketOptions(QLocalServer::UserAccessOption);
    servidor_->listen(caminhoSocket(pasta));
    connect(servidor_, &QLocalServer::newConnection, this, &ChamadaAFrente::atender);
}

void ChamadaAFrente::atender()
{
    while (QLocalSocket* conexao = servidor_->nextPendingConnection()) {
        connect(conexao, &QLocalSocket::disconnected, conexao, &QObject::deleteLater);
        connect(conexao, &QLocalSocket::readyRead, this, [this, conexao] {
            const qsizetype tamanho = qsizetype(sizeof pedido) - 1;
            // The request is 7 bytes, and they may arrive in pieces: with fewer than 7, the
            // handler waits for the next readyRead.
            if (conexao->bytesAvailable() < tamanho)
                return;
            // Asking for an eighth byte makes a longer message compare unequal, so "frente\n" with
            // more already behind it is refused.
            const bool certo = conexao->read(tamanho + 1) == pedido;
            conexao->abort();
            if (certo && aoChamar_)
                aoChamar_();
        });
    }
}

bool ChamadaAFrente::chamar(const QString& pasta)
{
    QLocalSocket socket;
    socket.connectToServer(caminhoSocket(pasta));
    if (!socket.waitForConnected(esperaMs))
        return false;
    socket.write(pedido);
    const bool enviado = socket.waitForBytesWritten(esperaMs);
    socket.disconnectFromServer();
    return enviado;
}
