#pragma once

#include "server/http/atendente.h"
#include "server/http/limites.h"
#include "server/http/quadro.h"
#include "server/http/regra.h"
#include "server/http/relogio.h"

#include <chrono>
#include <memory>

namespace servidor {

class Registro;

// The threads a listener serves on: `fios`, or one a core.
unsigned fiosDe(const LimitesHttp& limites);

// A listener beside the players' port, served on threads of its own with
// its own handler, limits (its rule among them) and counts, so that what it
// does never waits on the players' requests nor they on it.
struct Ouvinte final {
    int escuta = -1;  // listening; the server's to close from iniciar() on
    const Atendente* atendente = nullptr;
    LimitesHttp limites = limitesDaPublicacao();
};

// The server's own HTTP/1.1 over its listening socket, one thread a core,
// each with its epoll set and the deadlines of its own connections: every
// GET and HEAD goes to the Atendente with its target; the rest is refused.
// With a log, one line per answer. Deadlines are read on `relogio` (the
// steady clock when none is given).
class ServidorHttp final {
public:
    explicit ServidorHttp(const Atendente& atendente, Registro* registro = nullptr, const LimitesHttp& limites = {},
                          Relogio* relogio = nullptr);
    ~ServidorHttp();  // parar() at once when still serving
    ServidorHttp(const ServidorHttp&) = delete;
    ServidorHttp& operator=(const ServidorHttp&) = delete;

    // Serves on a listening socket, which is the server's to close from now
    // on; false when the threads could not be made ready.
    bool iniciar(int escuta);
    // The same, and the other listener beside it.
    bool iniciar(int escuta, const Ouvinte& outro);
    // Takes no more connections, lets the requests in flight end for at
    // most `prazo`, then closes what is left.
    void parar(std::chrono::milliseconds prazo = {});
    ContagemHttp contagem() const;
    ContagemHttp contagemDoOutro() const;  // of the other listener; zeros without one

private:
    struct Interno;
    std::unique_ptr<Interno> d_;
};

}  // namespace servidor
