#pragma once

// A handler that writes down what it is asked and answers what the test
// says, and that can hold the thread that calls it until the test lets go;
// and the transport serving it on loopback, with a second listener if asked.

#include "server/http/escuta.h"
#include "server/http/servidor_http.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace teste {

class AtendenteDeTeste final : public servidor::Atendente {
public:
    struct Visto final {
        std::string metodo, alvo, endereco, corpo;
        std::vector<std::pair<std::string, std::string>> campos;
    };

    // By default "ok" and the target, as plain text.
    std::function<servidor::Resposta(const servidor::PedidoHttp&)> responder;

    servidor::Resposta atender(const servidor::PedidoHttp& p) const override
    {
        {
            std::unique_lock guarda(trava_);
            Visto v{std::string(p.metodo), std::string(p.alvo), std::string(p.endereco), std::string(p.corpo), {}};
            for (const servidor::CampoHttp& c : p.campos)
                v.campos.emplace_back(c.nome, c.valor);
            vistos_.push_back(std::move(v));
            mudou_.notify_all();
            const std::string alvo(p.alvo);
            if (segurados_.count(alvo)) {
                segurando_.insert(alvo);
                mudou_.notify_all();
                mudou_.wait(guarda, [&] { return !segurados_.count(alvo); });
                segurando_.erase(alvo);
            }
        }
        if (responder)
            return responder(p);
        return servidor::Resposta{200, "ok " + std::string(p.alvo) + "\r\n", {}, {}};
    }

    // The requests to this target wait inside the handler until it is let go.
    void segurar(const std::string& alvo)
    {
        const std::lock_guard guarda(trava_);
        segurados_.insert(alvo);
    }
    void soltar(const std::string& alvo)
    {
        const std::lock_guard guarda(trava_);
        segurados_.erase(alvo);
        mudou_.notify_all();
    }
    void soltar()
    {
        const std::lock_guard guarda(trava_);
        segurados_.clear();
        mudou_.notify_all();
    }
    // Until a request to that target (to any held one, when none is named) waits inside.
    bool esperarSegurando(const std::string& alvo = {},
                          std::chrono::milliseconds prazo = std::chrono::seconds(10)) const
    {
        std::unique_lock guarda(trava_);
        return mudou_.wait_for(guarda, prazo,
                               [&] { return alvo.empty() ? !segurando_.empty() : segurando_.count(alvo) > 0; });
    }
    bool esperarVistos(std::size_t n, std::chrono::milliseconds prazo = std::chrono::seconds(10)) const
    {
        std::unique_lock guarda(trava_);
        return mudou_.wait_for(guarda, prazo, [&] { return vistos_.size() >= n; });
    }
    std::vector<Visto> vistos() const
    {
        const std::lock_guard guarda(trava_);
        return vistos_;
    }

private:
    mutable std::mutex trava_;
    mutable std::condition_variable mudou_;
    mutable std::vector<Visto> vistos_;
    std::set<std::string> segurados_;
    mutable std::set<std::string> segurando_;
};

// The transport on 127.0.0.1, serving a test's handler on the players'
// port, and another on a second listener when one is given.
class TransporteDeTeste final {
public:
    explicit TransporteDeTeste(const servidor::Atendente& jogadores, servidor::LimitesHttp limites = {},
                               servidor::Relogio* relogio = nullptr, const servidor::Atendente* outro = nullptr,
                               servidor::LimitesHttp limitesDoOutro = servidor::limitesDaPublicacao())
        : http_(jogadores, nullptr, limites, relogio)
    {
        const int escuta = abrir(porta_);
        servidor::Ouvinte o;
        if (outro) {
            o.escuta = abrir(portaDoOutro_);
            o.atendente = outro;
            o.limites = limitesDoOutro;
        }
        if (!http_.iniciar(escuta, o))
            throw std::runtime_error("a camada HTTP não começou");
    }
    ~TransporteDeTeste() { http_.parar(); }

    int porta() const { return porta_; }
    int portaDoOutro() const { return portaDoOutro_; }
    servidor::ServidorHttp& http() { return http_; }

private:
    static int abrir(int& porta)
    {
        auto e = servidor::abrirEscuta("127.0.0.1", 0);
        if (const auto* f = std::get_if<servidor::FalhaDeEscuta>(&e))
            throw std::runtime_error("sem porta livre: " + f->motivo);
        porta = std::get<servidor::Escuta>(e).porta;
        return std::get<servidor::Escuta>(e).fd;
    }

    servidor::ServidorHttp http_;
    int porta_ = -1, portaDoOutro_ = -1;
};

}  // namespace teste
