#pragma once

// The requests of one connection, read off its bytes one after another:
// each head, then its body, counted by its Content-Length where the
// listener takes one, then the request whole. Nothing here touches a
// socket, so every way a client can cut its bytes reads the same.

#include "server/http/atendente.h"
#include "server/http/cabeca.h"
#include "server/http/regra.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace servidor {

struct PedidoLido final {
    PedidoLido() = default;
    // `campos` points into the text this one holds.
    PedidoLido(const PedidoLido&) = delete;
    PedidoLido& operator=(const PedidoLido&) = delete;

    std::string metodo, alvo;
    std::vector<CampoHttp> campos;  // the head's, in their order, the names in lower case
    std::string corpo;              // whole; empty where the listener takes none
    bool http11 = true;
    bool manter = true;
    bool manterEmHttp10 = false;

private:
    friend class LeitorDePedidos;
    std::string texto_;  // the names and values that `campos` show
};

class LeitorDePedidos final {
public:
    // `cabecaMaxima`: the longest head, blank line included.
    LeitorDePedidos(std::size_t cabecaMaxima, RegraDoOuvinte regra);
    LeitorDePedidos(const LeitorDePedidos&) = delete;
    LeitorDePedidos& operator=(const LeitorDePedidos&) = delete;

    enum class Tipo {
        maisBytes,  // all of `dados` is taken or kept: read more, then call again
        continuar,  // the client waits for "100 Continue" before it sends the body
        pedido,     // pedido() is whole, until the next call
        recusa,     // recusa() ends the connection
    };
    struct Passo final {
        Tipo tipo = Tipo::maisBytes;
        std::size_t consumidos = 0;  // bytes of `dados` done with: drop them before the next call
    };
    // `dados`: the bytes not yet consumed, the oldest first.
    Passo ler(std::string_view dados);

    const PedidoLido& pedido() const { return pedido_; }
    const Recusa& recusa() const { return *recusa_; }
    // A request has begun and is not yet whole.
    bool noMeio() const { return estado_ != Estado::cabeca || comecou_; }
    // Once a head is read: the whole length of the body it announced, which
    // the connection makes room for before reading it.
    std::uint64_t corpoAnunciado() const { return estado_ == Estado::corpo ? faltam_ + pedido_.corpo.size() : 0; }
    // The last request's body, once answered: a kept one may be large.
    void soltarCorpo() { pedido_.corpo = std::string(); }

private:
    enum class Estado { cabeca, corpo };
    Passo aCabeca(std::string_view dados);
    void guardarCampos(const Cabeca& c);
    void esquecerPedido();
    Passo recusar(Recusa r, std::size_t consumidos);
    Passo inteiro(std::size_t consumidos);

    std::size_t cabecaMaxima_;
    RegraDoOuvinte regra_;  // before cabeca_, which holds on to it
    Estado estado_ = Estado::cabeca;
    bool comecou_ = false, entregue_ = false;
    LeitorDeCabeca cabeca_;
    std::uint64_t faltam_ = 0;
    PedidoLido pedido_;
    std::optional<Recusa> recusa_;
};

}  // namespace servidor
