#pragma once

#include "server/busca/acervo_servido.h"
#include "server/http/limites.h"
#include "server/http/quadro.h"

#include <chrono>
#include <memory>

namespace servidor {

class Registro;

// GNU libmicrohttpd around atender(): every GET and HEAD goes to it with the
// raw target; the rest is refused. With a log, one line per answer.
class ServidorHttp final {
public:
    explicit ServidorHttp(const AcervoServido& acervo, Registro* registro = nullptr, LimitesHttp limites = {});
    ~ServidorHttp();  // parar() at once when still serving
    ServidorHttp(const ServidorHttp&) = delete;
    ServidorHttp& operator=(const ServidorHttp&) = delete;

    // Serves on a listening socket, which is the server's to close from now
    // on; false when the HTTP layer would not start.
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
