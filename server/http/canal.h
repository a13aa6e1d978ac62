#pragma once

// One client connection on the thread that serves it: bytes read, requests
// read off them one at a time, each answered on this thread, and the answer
// written from the text it was built in. The next request is not read while
// an answer is still going out, so a client that reads slowly holds one
// answer at most; and no answer is built while the answers held reach
// their cap. Between requests the connection keeps no buffer: what it
// reads goes to its thread's, and only what is left of a request unfinished
// is kept.

#include "server/http/agenda.h"
#include "server/http/atendente.h"
#include "server/http/leitura.h"
#include "server/http/limites.h"
#include "server/http/quadro.h"
#include "server/http/regra.h"
#include "server/http/relogio.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace servidor {

class Registro;

// What every connection of a listener shares.
struct Ambiente final {
    const Atendente& atendente;
    Registro* registro;
    const LimitesHttp& limites;
    Quadro& quadro;
    Relogio& relogio;
    const std::atomic<bool>& parando;  // stopping: each connection ends after its answer
};

class Canal final {
public:
    Canal(const Ambiente& ambiente, Agenda& agenda, int fd, std::string endereco);
    ~Canal();
    Canal(const Canal&) = delete;
    Canal& operator=(const Canal&) = delete;

    Conexao& conexao() { return c_; }

    // What a request under way needs, from its first byte to its answer's
    // last; an idle connection holds none of it.
    struct EmCurso;

    enum class Seguir { esperar, adiar, fechar };
    // After the socket said it can be read or written, or room came back
    // under the cap: does what it can. `adiar` when it had more to do than
    // one turn allows.
    Seguir trabalhar(bool legivel, bool gravavel);
    // What the socket said, for the connection's next turn.
    void anotar(bool legivel, bool gravavel)
    {
        legivel_ = legivel_ || legivel;
        gravavel_ = gravavel_ || gravavel;
    }
    // Between requests, or inside one not yet whole: what the house may close.
    bool aEspera() const;
    // Before the socket is closed: the log hears of an answer cut short, and
    // what the connection held is given back.
    void aoFechar();

private:
    enum class Envio { tudo, parte, erro };
    Seguir seguir();
    Envio enviar();
    Seguir comecarAFechar();
    Seguir drenar();
    int lerMais();  // bytes read; 0 at the end; -1 for nothing now; -2 on an error
    std::string_view pendentes() const;
    void consumir(std::size_t n);
    void devolverBloco();
    bool reservarCorpo();
    bool tentarAtender();
    void atenderPedido();
    void responder(Resposta r, bool fechar);
    void respostaTerminada();
    void registrar();

    const Ambiente& a_;
    Agenda& agenda_;
    Conexao c_;
    std::unique_ptr<EmCurso> p_;
    EmCurso& emCurso();
    void largar();
    bool legivel_ = false, gravavel_ = true;
    bool drenando_ = false;
    bool semAtraso_ = false;  // TCP_NODELAY set
    std::uint32_t drenados_ = 0;
};

}  // namespace servidor
