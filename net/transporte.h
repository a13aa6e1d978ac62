#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>

// The limits of one request. A request that passes any of them is cut off and
// counts as failed: "falha ao conectar", and no text handed on.
struct OpcoesTransporte {
    std::chrono::milliseconds conexao{30000};  // connection that cannot be made in this time fails
    std::chrono::milliseconds ocioso{60000};   // transfer that receives nothing for this long fails
    // A server that keeps sending a little, never going quiet, must not hold
    // the window frozen for as long as it likes.
    std::chrono::milliseconds total{120000};
    // No real answer comes near 256 MiB (a million result lines of 80 characters
    // are 82 MB); one past it is a fault or hostile, and holding it, with its
    // text at twice its size, would take the machine's memory.
    qint64 tamanhoMaximo = qint64(256) * 1024 * 1024;
    long maxRedirecionamentos = 5;
};

// The one way the program talks to its server. The real one is
// TransporteCurl; tests about something else may put another in its place.
class Transporte {
public:
    virtual ~Transporte() = default;
    // Returns the answer's body as text, empty when nothing could be read.
    // A failed exchange is reported to the player by the transport itself.
    virtual QString enviarRequisicao(const QString& url, const QString& corpo, const QString& metodo,
                                     const QString& cabecalhos) = 0;
};
