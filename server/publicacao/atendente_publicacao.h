#pragma once

// The publishing listener: the shops' page, and PUT, GET and DELETE of
// /lotericas/LOTERICA/boloes with the shop's key as a Bearer token.

#include "server/http/atendente.h"
#include "server/publicacao/boloes_da_loterica.h"
#include "server/publicacao/freio.h"
#include "server/publicacao/rota.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace servidor {

class Registro;

// A shop's whole list is some thousands of lines; 16 MiB is 100,000 pools
// and more, and what nginx is told to let through.
inline constexpr std::size_t corpoMaximoDaPublicacao = std::size_t(16) << 20;

struct OpcoesDoAtendente final {
    std::string banco;  // the store's path
    // nginx's address when it is on another machine: besides loopback, the
    // only peer served, and with loopback the only ones whose X-Real-IP is believed.
    std::optional<std::string> via;
    // How long a publication waits for another writer's lock (an import, a
    // command) before it answers 503 with nothing written.
    std::chrono::milliseconds espera = std::chrono::seconds(5);
    RegrasDoFreio freio;
    Freio::Relogio relogio = &std::chrono::steady_clock::now;
};

class AtendentePublicacao final : public Atendente {
public:
    // `aoMudar` runs after each change committed, so that the pools served
    // follow at once; `registro` gets one line per request to the shops' path.
    AtendentePublicacao(OpcoesDoAtendente opcoes, const BoloesDaLoterica& boloes, Registro* registro = nullptr,
                        std::function<void()> aoMudar = {});
    Resposta atender(const PedidoHttp& pedido) const override;

private:
    struct Pedido;
    Resposta paginas(const PedidoHttp& pedido, Rota::Tipo tipo) const;
    Resposta boloes(const PedidoHttp& pedido, const std::string& loterica) const;
    Resposta fazer(Pedido& p) const;
    std::string cliente(const PedidoHttp& pedido) const;
    void registrar(const Pedido& p, const Resposta& r) const;

    OpcoesDoAtendente opcoes_;
    const BoloesDaLoterica& boloes_;
    Registro* registro_;
    std::function<void()> aoMudar_;
    mutable Freio freio_;
    // Publications of this server one at a time: SQLite would make them
    // wait for each other anyway, each polling for the lock.
    mutable std::mutex escrita_;
};

}  // namespace servidor
