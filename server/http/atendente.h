#pragma once

// The seam between the transport and what a request means: the transport
// frames, reads and sends; an Atendente turns one request into its answer.

#include <string>
#include <string_view>

namespace servidor {

struct PedidoHttp final {
    std::string_view metodo;  // GET or HEAD: the transport refuses the rest
    std::string_view alvo;    // in origin form, its bytes already checked
};

struct Resposta final {
    int status = 200;
    std::string corpo;
};

class Atendente {
public:
    virtual ~Atendente() = default;
    // Runs on the thread that read the request. What it throws is answered
    // by the transport (503 for want of memory, 500 otherwise) and ends
    // that connection only.
    virtual Resposta atender(const PedidoHttp& pedido) const = 0;
};

}  // namespace servidor
