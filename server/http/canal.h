#pragma once

// One client connection on the thread that serves it: bytes read into its
// buffer, requests read off them one at a time, each answered on this
// thread, and the answer written from the text it was built in. The next
// request is not read while an answer is still going out, so a client that
// reads slowly holds one answer at most.

#include "server/http/atendente.h"
#include "server/http/leitura.h"
#include "server/http/limites.h"
#include "server/http/quadro.h"
#include "server/http/resposta_http.h"

#include <atomic>
#include <span>
#include <string>

namespace servidor {

class Registro;

// What every connection of a server shares.
struct Ambiente final {
    const Atendente& atendente;
    Registro* registro;
    const LimitesHttp& limites;
    Quadro& quadro;
    const std::atomic<bool>& parando;  // stopping: each connection ends after its answer
};

class Canal final {
public:
    Canal(const Ambiente& ambiente, int fd, std::string endereco);
    Canal(const Canal&) = delete;
    Canal& operator=(const Canal&) = delete;

    Conexao& conexao() { return c_; }

    enum class Seguir { esperar, adiar, fechar };
    // After the socket said it can be read or written: does what it can.
    // `adiar` when it had more to do than one turn allows.
    Seguir trabalhar(bool legivel, bool gravavel);
    // Before the socket is closed: the log hears of an answer cut short.
    void aoFechar();

private:
    enum class Envio { tudo, parte, erro };
    Envio enviar();
    Seguir comecarAFechar();
    Seguir drenar();
    int lerMais();  // bytes read; 0 at the end; -1 for nothing now; -2 on an error
    void responder(int status, std::string corpo, bool fechar, std::span<const CampoDaResposta> campos = {});
    void atenderPedido();
    void respostaTerminada();
    void registrar();

    const Ambiente& a_;
    Conexao c_;
    LeitorDePedidos leitor_;
    std::string entrada_;
    std::size_t inicio_ = 0;  // of what is not yet consumed
    bool legivel_ = false, gravavel_ = true;
    bool drenando_ = false;
    std::size_t drenados_ = 0;

    // What goes out: a head, then the body built for it.
    std::string cabecalho_, corpo_;
    std::size_t enviado_ = 0;
    bool temSaida_ = false, provisoria_ = false, naFila_ = false, fecharDepois_ = false;
    int status_ = 0;
};

}  // namespace servidor
