#pragma once

// One thread's connections in the orders that matter: when each one's
// deadline falls, and, for the house, which idle connection, which
// unfinished request and which answer held is the oldest. The thread that
// serves them is the only one to touch its lists, each change O(1); the
// heads that other threads compare when the house is full or past its cap
// are published as they change, and another thread asks for a close
// through a count and a wake-up, never by touching the socket.

#include "server/http/fila.h"
#include "server/http/limites.h"
#include "server/http/relogio.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace servidor {

// One client connection, from its accept to its close.
class Canal;

struct Conexao final {
    Canal* canal = nullptr;  // what serves it
    int fd = -1;
    std::string endereco;    // the client's address, as bytes: connections are counted by it
    bool jaAtendeu = false;  // one answer sent: between requests, it is idle
    bool emPedido = false;   // a request begun, its answer not yet all sent
    bool condenada = false;  // picked to make room: its close was counted then
    bool adiada = false;     // its turn was cut short, and comes again before the next wait
    std::size_t retida = 0;  // bytes of its answer counted against the cap
    Elo prazo;               // in the list of its deadline
    Elo ordem;               // among the idle, the held or those waiting for room
    Elo todas;               // among its thread's connections

    Conexao() { prazo.dono = ordem.dono = todas.dono = this; }
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;
};

// What a close asked by another thread takes.
enum class Vitima { ociosa, qualquer, retida };

class Agenda final {
public:
    // `acordar`: the eventfd that wakes the thread.
    Agenda(const LimitesHttp& limites, Relogio& relogio, int acordar);

    // What the connection's thread says of it.
    void entrou(Conexao& c);                      // accepted: a first request awaited
    void esperarPedido(Conexao& c, bool ociosa);  // an answer went out; idle when nothing of another came
    void primeiroByte(Conexao& c);                // of a request, read
    void pedidoInteiro(Conexao& c);               // no deadline while it is answered
    void aguardarEspaco(Conexao& c);              // whole, and waiting for room under the cap
    void reter(Conexao& c);                       // its answer did not all go at once
    void progresso(Conexao& c);                   // a held answer moved on
    void semResposta(Conexao& c);                 // no answer held, nor a wait for room
    void drenar(Conexao& c);                      // closing, the client's last bytes dropped
    void saiu(Conexao& c);                        // closed

    // The next deadline, if anything waits.
    std::optional<Instante> proximoPrazo() const;
    // One whose deadline has passed, with whether it was a request (or an
    // answer) cut for being slow, rather than a close that took too long.
    struct Vencida final {
        Conexao* conexao = nullptr;
        bool lenta = false;
        bool comResposta = false;  // an answer held, or a wait for room
    };
    Vencida vencida(Instante agora) const;

    Conexao* ociosaMaisAntiga() const { return ociosas_.primeira(); }
    // The oldest request not yet whole; meant for when no connection is idle.
    Conexao* inacabadaMaisAntiga() const;
    Conexao* retidaMaisAntiga() const { return retidas_.primeira(); }
    Conexao* aguardando() const { return aguardando_.primeira(); }
    Conexao* qualquer() const { return todas_.primeira(); }
    bool temAguardando() const { return temAguardando_.load(std::memory_order_relaxed); }

    // From any thread.
    // When the oldest of that kind began to wait: the house compares these
    // across threads; max() for none.
    std::int64_t chave(Vitima v) const { return chaves_[int(v)].load(std::memory_order_relaxed); }
    // Asks the thread to close one of that kind; it is woken unless the
    // caller is that thread, or it has been asked already and not yet looked.
    void condenar(Vitima v, bool daqui = false);
    void acordar() const;
    unsigned emCurso() const { return emCurso_.load(std::memory_order_relaxed); }
    std::uint64_t atendidas() const { return atendidas_.load(std::memory_order_relaxed); }

    // Room of the cap on answers that this thread has taken from the shared
    // total and not yet used: its answers are counted against it without
    // touching the total. Changed on the thread only; published for the counts.
    std::size_t credito = 0;
    void publicarCredito() { creditoVisto_.store(credito, std::memory_order_relaxed); }
    std::size_t creditoVisto() const { return creditoVisto_.load(std::memory_order_relaxed); }

    // On the thread: the closes asked for, since the last call.
    unsigned condenadas(Vitima v) { return condenadas_[int(v)].exchange(0); }
    // Closes asked of this thread that it has not yet looked at.
    unsigned porFechar() const
    {
        return condenadas_[int(Vitima::ociosa)].load(std::memory_order_relaxed)
               + condenadas_[int(Vitima::qualquer)].load(std::memory_order_relaxed);
    }
    void atendida() { atendidas_.store(atendidas_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
    // Connections of this thread that hold what a request needs (its
    // buffers, its reader): one at work has them, an idle one does not.
    void comMemoria(int mais)
    {
        comMemoria_.store(unsigned(int(comMemoria_.load(std::memory_order_relaxed)) + mais), std::memory_order_relaxed);
    }
    unsigned comMemoria() const { return comMemoria_.load(std::memory_order_relaxed); }

private:
    void publicar();
    void contarEmCurso(int mais);

    const LimitesHttp& limites_;
    Relogio& relogio_;
    const int acordar_;
    const std::chrono::nanoseconds duracaoEspera_, duracaoPedido_, duracaoEnvio_;

    // By deadline: each list holds one duration, so its first falls first.
    Fila espera_;  // a request awaited since the accept or the last answer
    Fila pedido_;  // begun, where the deadline counts from its first byte
    Fila envio_;   // an answer held or a wait for room, since its last progress
    Fila dreno_;   // closing
    // By order.
    Fila ociosas_, retidas_, aguardando_;
    Fila todas_;
    unsigned emCursoAqui_ = 0;

    // Read by other threads; written here only, or counted by them.
    alignas(64) std::atomic<std::int64_t> chaves_[3];
    std::atomic<bool> temAguardando_{false};
    std::atomic<unsigned> emCurso_{0};
    std::atomic<std::uint64_t> atendidas_{0};
    std::atomic<unsigned> comMemoria_{0};
    std::atomic<std::size_t> creditoVisto_{0};
    alignas(64) std::atomic<unsigned> condenadas_[3] = {};
};

}  // namespace servidor
