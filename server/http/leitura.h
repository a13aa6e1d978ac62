#pragma once

// The requests of one connection, read off its bytes one after another:
// each head, then its body (counted or in chunks) thrown away, then the
// request whole. Nothing here touches a socket, so every way a client can
// cut its bytes reads the same.

#include "server/http/cabeca.h"
#include "server/http/pedacos.h"
#include "server/http/regra.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace servidor {

struct PedidoLido final {
    std::string metodo, alvo;
    bool http11 = true;
    bool manter = true;
    bool manterEmHttp10 = false;
    // The head's fields, names in lower case, in their order; and the body,
    // where the listener keeps one.
    std::vector<std::pair<std::string, std::string>> campos;
    std::string corpo;
};

class LeitorDePedidos final {
public:
    // `cabecaMaxima`: the longest head, blank line included. A body is kept
    // where the rule takes one, up to its bound; elsewhere it is read and
    // set aside, up to `corpoMaximo`.
    // The rule outlives the reader (the listener's); none is the players' port's.
    LeitorDePedidos(std::size_t cabecaMaxima, std::size_t corpoMaximo, const RegraDoOuvinte* regra = nullptr);
    LeitorDePedidos(const LeitorDePedidos&) = delete;  // its head reader points at its rule
    LeitorDePedidos& operator=(const LeitorDePedidos&) = delete;

    enum class Tipo {
        maisBytes,   // all of `dados` is taken or kept: read more, then call again
        continuar,   // the client waits for "100 Continue" before it sends the body
        pedido,      // pedido() is whole
        recusa,      // recusa() ends the connection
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
    // Once a head is read: the length of the body it announced and that will be kept.
    std::uint64_t corpoAnunciado() const { return estado_ == Estado::tamanho && guardar_ ? faltam_ + pedido_.corpo.size() : 0; }
    // What the last request held that the connection no longer needs: its
    // body once answered, the rest once logged.
    void soltarCorpo() { pedido_.corpo = std::string(); }
    void esquecer();

private:
    enum class Estado { cabeca, tamanho, pedacos };
    Passo aCabeca(std::string_view dados);
    Passo recusar(Recusa r, std::size_t consumidos);
    Passo inteiro(std::size_t consumidos);

    std::size_t cabecaMaxima_, corpoMaximo_;
    const RegraDoOuvinte& regra_;
    bool guardar_ = false;
    Estado estado_ = Estado::cabeca;
    bool comecou_ = false;
    LeitorDeCabeca cabeca_;
    LeitorDePedacos pedacos_;
    std::uint64_t faltam_ = 0;
    PedidoLido pedido_;
    std::optional<Recusa> recusa_;
};

}  // namespace servidor
