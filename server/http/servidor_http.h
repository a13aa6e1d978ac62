#pragma once

#include "server/http/atendente.h"
#include "server/http/limites.h"
#include "server/http/quadro.h"

#include <chrono>
#include <memory>

namespace servidor {

class Registro;

// The server's own HTTP/1.1 over its listening socket, one thread a core,
// each with its epoll set: every GET and HEAD goes to the Atendente with its
// target; the rest is refused. With a log, one line per answer.
class ServidorHttp final {
public:
    explicit ServidorHttp(const Atendente& atendente, Registro* registro = nullptr, LimitesHttp limites = {});
    ~ServidorHttp();  // parar() at once when still serving
    ServidorHttp(const ServidorHttp&) = delete;
    ServidorHttp& operator=(const ServidorHttp&) = delete;

    // Serves on a listening socket, which is the server's to close from now
    // on; false when the threads could not be made ready.
    bool iniciar(int escuta);
    // Takes no more connections, lets the requests in flight end for at
    // most `prazo`, then closes what is left.
    void parar(std::chrono::milliseconds prazo = {});
    ContagemHttp contagem() const;

private:
    struct Interno;
    std::unique_ptr<Interno> d_;
};

}  // namespace servidor
