#pragma once

// The server's table of client connections and its watchdog: who is in,
// since when each waits for a request, what each holds of an answer, and
// whom to cut when time runs out or room or memory is short.

#include "server/http/limites.h"

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace servidor {

struct ContagemHttp final {
    unsigned abertas = 0;
    std::uint64_t cortadasPorPrazo = 0;   // requests not whole in time
    std::uint64_t ociosasFechadas = 0;    // idle or unfinished connections closed to make room
    std::uint64_t recusadasNoLimite = 0;  // refused at the limit with nothing to close
    std::uint64_t atendidas = 0;          // requests whose answer has been sent
    std::uint64_t leitoresLentos = 0;     // closed for holding answers past the cap
    std::size_t retido = 0;               // bytes of answers queued and not yet sent
};

// One client connection, from its accept to its close, as the table sees it.
struct Conexao final {
    int fd = -1;
    std::string endereco;  // the client's address, as bytes: connections are counted by it
    std::uint64_t numero = 0;
    // Since when a request is awaited (steady-clock ticks); 0 from the end
    // of its body to the end of its answer.
    std::atomic<std::int64_t> esperaDesde{0};
    std::atomic<bool> pedidoEmCurso{false};  // a request's first byte read, its answer not yet all sent
    std::atomic<bool> jaAtendeu{false};
    std::atomic<std::int64_t> progressoEm{0};  // the last time a queued answer moved on
    bool cortada = false;  // shut down by the watchdog; under the table's lock
    // The answer queued and not yet all sent: since when, and its bytes.
    // Under the table's lock.
    std::int64_t respostaDesde = 0;
    std::size_t respostaRetida = 0;
};

class Quadro final {
public:
    explicit Quadro(const LimitesHttp& limites);
    ~Quadro();  // parar() first
    Quadro(const Quadro&) = delete;
    Quadro& operator=(const Quadro&) = delete;

    static std::int64_t agora();

    void iniciarVigia();
    void pararVigia();

    // Takes the connection into the table, unless its address holds its
    // share already. At the limit a newcomer takes the place of an idle
    // connection, or of the oldest unfinished request; false when every
    // connection is at work.
    bool aceitar(Conexao& c);
    void saiu(Conexao& c);  // before its socket is closed
    // An answer that did not go out at once: it is held until respostaSaiu().
    void respostaNaFila(Conexao& c, std::size_t bytes);
    void respostaSaiu(Conexao& c);  // sent whole, or dropped with its connection
    void atendida() { ++atendidas_; }

    unsigned emCurso() const;
    ContagemHttp contagem() const;

private:
    unsigned vivas() const { return unsigned(conexoes_.size()) - cortadasAbertas_; }
    void cortar(Conexao& c);
    unsigned fecharOciosas(unsigned quantas);
    unsigned fecharInacabadas(unsigned quantas);
    void fecharLeitoresLentos();
    void rondar(std::int64_t t);
    void vigiar();

    const LimitesHttp limites_;
    mutable std::mutex trava_;
    // By number, not by address: the watchdog's events name connections that may be gone.
    std::unordered_map<std::uint64_t, Conexao*> conexoes_;
    std::uint64_t ultimoNumero_ = 0;
    unsigned cortadasAbertas_ = 0;  // cut, and not yet closed by their thread
    ContagemHttp contagem_;
    std::atomic<std::size_t> retido_{0};

    std::unordered_map<std::string, unsigned> porEndereco_;
    std::atomic<std::uint64_t> atendidas_{0};

    std::thread vigia_;
    std::mutex travaDoFim_;
    std::condition_variable acordar_;
    bool fim_ = false;
};

}  // namespace servidor
