#pragma once

// The server's table of client connections and its watchdog: who is in,
// since when each waits for a request, what each holds of an answer, and
// whom to cut when time runs out or room or memory is short.

#include "server/http/limites.h"

#include <atomic>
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

// One client connection, from its accept to its close.
struct Conexao final {
    int fd = -1;
    std::uint64_t numero = 0;
    std::int64_t clienteTerminouEm = 0;  // under the table's lock
    // Since when a request is awaited (steady-clock ticks); 0 from the end
    // of its body to the end of its answer.
    std::atomic<std::int64_t> esperaDesde{0};
    std::atomic<bool> pedidoEmCurso{false};  // request line read, answer not yet all sent
    std::atomic<bool> jaAtendeu{false};
    bool cortada = false;  // shut down by the watchdog; under the table's lock
    // The answer queued and not yet all sent: since when, and its bytes.
    // Under the table's lock.
    std::int64_t respostaDesde = 0;
    std::size_t respostaRetida = 0;

    // Touched only by the thread that serves the connection.
    std::string alvo;
    std::string metodo;
    std::size_t corpo = 0;
    bool cabecalhoLido = false;
    bool corpoDemais = false;  // past the bound: read to its end, then refused
    int status = 0;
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

    // At the limit a newcomer takes the place of an idle connection, or of
    // the oldest unfinished request; false when every connection is at work.
    bool aceitar();
    void entrou(Conexao& c);
    void saiu(Conexao& c);  // before its socket is closed
    void respostaNaFila(Conexao& c, std::size_t bytes);
    void respostaEnviada(Conexao& c);
    void liberado(std::size_t bytes);  // an answer's text freed by the HTTP layer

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

    // Its own epoll set, where each connection reports its client's end of
    // sending, and an eventfd that wakes it to stop.
    std::thread vigia_;
    int epoll_ = -1;
    int acordar_ = -1;
    std::atomic<bool> fim_{false};
};

}  // namespace servidor
