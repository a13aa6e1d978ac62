#pragma once

#include "server/busca/acervo_servido.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace servidor {

class Registro;

struct LimitesHttp final {
    unsigned conexoes = 4096;            // all clients together
    unsigned conexoesPorEndereco = 256;  // from one client address; 0: no cap
    // A request head must be whole this long after its connection opened or
    // the previous answer on it went out; the connection is cut otherwise.
    // It is also as long as a kept connection may sit idle.
    std::chrono::milliseconds prazoCabecalho{10'000};
    unsigned segundosOcioso = 10;               // silence that ends a connection
    std::size_t memoriaPorConexao = 32 * 1024;  // also bounds the request head
    std::size_t corpoMaximo = 64 * 1024;
    std::size_t alvoMaximo = 8192;
    unsigned fios = 0;  // 0: one per core
};

struct ContagemHttp final {
    unsigned abertas = 0;
    std::uint64_t cortadasPorPrazo = 0;   // heads not whole in time
    std::uint64_t ociosasFechadas = 0;    // idle connections closed to make room
    std::uint64_t recusadasNoLimite = 0;  // refused at the limit with nothing to close
    std::uint64_t atendidas = 0;          // requests whose answer has been sent
};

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
