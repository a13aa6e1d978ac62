#pragma once

// The seam between the transport and what a request means: the transport
// frames, reads and sends; an Atendente turns one request into its answer.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace servidor {

struct CampoHttp final {
    std::string_view nome;   // in lower case
    std::string_view valor;  // without the spaces around it
};

struct PedidoHttp final {
    std::string_view metodo;            // one the listener takes: the transport refuses the rest
    std::string_view alvo;              // in origin form, its bytes already checked
    std::string_view endereco;          // the client's, as the log writes it
    std::span<const CampoHttp> campos;  // the head's fields, in their order
    std::string_view corpo;             // always empty where the listener takes no body

    // The value of the first field of that name (given in lower case), empty when there is none.
    std::string_view campo(std::string_view nome) const
    {
        for (const CampoHttp& c : campos)
            if (c.nome == nome)
                return c.valor;
        return {};
    }
};

struct Resposta final {
    Resposta(int s = 200, std::string c = {}, std::string t = {},
             std::vector<std::pair<std::string, std::string>> f = {})
        : status(s), corpo(std::move(c)), tipo(std::move(t)), campos(std::move(f))
    {}

    int status = 200;
    std::string corpo;
    // Besides the date, the length and how the connection goes on: the type,
    // and fields such as Retry-After or Content-Security-Policy. Empty:
    // plain UTF-8 text, as every answer of the players' port.
    std::string tipo;
    std::vector<std::pair<std::string, std::string>> campos;
    // When set, the body instead of `corpo`: an answer kept for others too,
    // sent from where it is kept rather than copied for each request.
    std::shared_ptr<const std::string> guardado;

    std::string_view texto() const { return guardado ? std::string_view(*guardado) : std::string_view(corpo); }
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
