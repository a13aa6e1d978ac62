#pragma once

#include <QString>

// The one way the program talks to its server. The real one is
// TransporteCurl; tests about something else may put another in its place.
class Transporte {
public:
    virtual ~Transporte() = default;
    // Returns the answer's body as text, empty when nothing could be read.
    // A failed exchange is reported to the player by the transport itself.
    virtual QString enviarRequisicao(const QString& url, const QString& corpo,
                                     const QString& metodo, const QString& cabecalhos) = 0;
};
