#pragma once

// What a listener's threads share: how many connections are in and from
// which addresses, the bytes of answers held against the cap, and the
// counts. Whom to close when room or memory is short is chosen here, from
// the heads each thread publishes, and closed by the thread that owns it.

#include "server/http/agenda.h"
#include "server/http/limites.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace servidor {

struct ContagemHttp final {
    unsigned abertas = 0;
    std::uint64_t cortadasPorPrazo = 0;   // requests not whole in time, or answers not taken
    std::uint64_t ociosasFechadas = 0;    // idle or unfinished connections closed to make room
    std::uint64_t recusadasNoLimite = 0;  // refused at the limit with nothing to close
    std::uint64_t atendidas = 0;          // requests whose answer has been sent
    std::uint64_t leitoresLentos = 0;     // closed for holding answers when room was needed
    std::size_t retido = 0;               // bytes of answers built and not yet sent
    std::size_t retidoPico = 0;           // the most ever held at once
    unsigned comRespostaRetida = 0;       // connections whose answer did not go at once
    unsigned aguardandoEspaco = 0;        // requests whole, waiting for room under the cap
    std::size_t enderecos = 0;            // addresses in the per-address table
    std::uint64_t semDescritores = 0;     // accepts that found no descriptor left
    std::size_t corposRetidos = 0;        // bytes of request bodies announced and held
    unsigned comMemoriaDePedido = 0;      // connections holding a request's buffers: none idle
};

class Quadro final {
public:
    explicit Quadro(const LimitesHttp& limites);
    Quadro(const Quadro&) = delete;
    Quadro& operator=(const Quadro&) = delete;

    // Each thread's, before any connection.
    void inscrever(Agenda& agenda);

    // Takes a connection in, unless its address holds its share already
    // (no trace is kept of a refusal). At the limit, an idle connection
    // somewhere gives its place, or else the oldest unfinished request;
    // refused when every connection is at work. From `percentualCheio` on,
    // an idle one is let go ahead of the next newcomers. `daqui`: the
    // agenda of the thread that accepts.
    enum class Entrada { recusada, aceita, noLugarDeOutra };
    Entrada aceitar(Conexao& c, const Agenda* daqui = nullptr);
    // So many places are being given up and not yet closed that what they
    // still hold may run the descriptors out: better not accept now.
    bool muitasPorFechar() const;
    void saiu(Conexao& c);  // before its socket is closed
    // A close asked for that found no connection of its kind on `de`.
    void devolver(Vitima v, const Agenda* de);
    // One closed to make room, by the thread that owned it.
    void fechadaParaEspaco(Vitima v);

    // The cap on answers: room for the largest answer so far is taken
    // before one is built; false at the cap, and the longest-held answer is
    // asked to go. The reservation grows to what the answer holds once
    // built, is set to it exactly (`exato`) if the answer is held, and is
    // given back when it is sent or dropped. Far from the cap, each thread
    // takes room for several answers at once from the shared total and
    // counts its answers against it, so that the threads seldom meet on the
    // total; near the cap, or with requests waiting, every byte goes back at
    // once. The total never passes the cap.
    bool reservar(Agenda& daqui, std::size_t& reserva);
    void ajustar(Agenda& daqui, std::size_t& reserva, std::size_t bytes, bool exato);
    void soltar(Agenda& daqui, std::size_t& reserva);
    void retida(bool sim) { comRespostaRetida_.fetch_add(sim ? 1u : -1u, std::memory_order_relaxed); }
    void aguardando(bool sim) { aguardando_.fetch_add(sim ? 1u : -1u, std::memory_order_relaxed); }

    // Bodies of requests, held whole until answered, within their own cap.
    bool reservarCorpo(std::size_t bytes);
    void soltarCorpo(std::size_t bytes) { corpos_.fetch_sub(bytes); }

    void cortadaPorPrazo() { cortadasPorPrazo_.fetch_add(1, std::memory_order_relaxed); }
    void semDescritores() { semDescritores_.fetch_add(1, std::memory_order_relaxed); }
    unsigned emCurso() const;
    ContagemHttp contagem() const;

private:
    Agenda* maisAntiga(Vitima v, const Agenda* fora = nullptr) const;
    bool condenar(Vitima v, const Agenda* daqui);
    void acordarQuemAguarda();
    std::size_t lote() const;
    void devolverCredito(Agenda& daqui, std::size_t guardar);

    const LimitesHttp limites_;
    std::vector<Agenda*> agendas_;

    // Split by address, so that threads accepting at once seldom wait on each other.
    struct Fatia final {
        mutable std::mutex trava;
        std::unordered_map<std::string, unsigned> porEndereco;
    };
    Fatia& fatiaDe(const std::string& endereco);
    Fatia fatias_[16];

    alignas(64) std::atomic<std::size_t> retido_{0};
    std::atomic<std::size_t> maior_{std::size_t{16} * 1024};
    std::atomic<unsigned> retidasCondenadas_{0};  // asked to go and not yet gone
    std::atomic<bool> aparar_{false};             // much was held: give it back once it is gone
    std::atomic<bool> apararDeNovo_{false};
    alignas(64) std::atomic<int> vivas_{0};
    std::atomic<int> porFechar_{0};  // places given up, not yet closed by their threads
    std::atomic<std::size_t> pico_{0};
    std::atomic<std::size_t> corpos_{0};
    std::atomic<unsigned> comRespostaRetida_{0}, aguardando_{0};
    std::atomic<std::uint64_t> cortadasPorPrazo_{0}, ociosasFechadas_{0}, recusadasNoLimite_{0}, leitoresLentos_{0},
        semDescritores_{0};
};

}  // namespace servidor
