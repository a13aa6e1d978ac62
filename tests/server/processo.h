#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace teste {

// The real quinvara-servidor (or another program) in a process of its own, its output caught.
class Processo final {
public:
    struct Opcoes final {
        std::vector<std::string> argumentos = {};
        int socketDoSystemd = -1;  // handed over as descriptor 3, with LISTEN_FDS and LISTEN_PID
        // With it, the shops' socket as descriptor 4, named "publicacao" in
        // LISTEN_FDNAMES (first when `publicacaoPrimeiro`, as 3) as systemd names it.
        int socketDaPublicacao = -1;
        bool publicacaoPrimeiro = false;
        bool saidaSemLeitor = false;                 // standard output a pipe read only through lerSaidaAte()
        std::optional<uid_t> usuario = {};           // run as this user (the test being root)
        std::optional<unsigned> arquivos = {};       // its limit of open files, soft and hard, as `ulimit -n`
        std::optional<std::string> executavel = {};  // another program than quinvara-servidor
        std::vector<std::string> ambiente = {};      // more of the environment, "NOME=valor"
    };

    explicit Processo(Opcoes opcoes);
    ~Processo();  // SIGKILL when still running
    Processo(const Processo&) = delete;
    Processo& operator=(const Processo&) = delete;

    pid_t pid() const { return pid_; }

    // Waits for a text on standard output or standard error; false at the end of the wait.
    bool esperarSaida(const std::string& texto, std::chrono::milliseconds prazo);
    bool esperarErros(const std::string& texto, std::chrono::milliseconds prazo);
    std::string saida();
    std::string erros();
    // The port of "escutando em http://A:P", or -1.
    int porta(std::chrono::milliseconds prazo = std::chrono::seconds(30));

    // With saidaSemLeitor: reads the pipe now, until the text or the end of the wait.
    bool lerSaidaAte(const std::string& texto, std::chrono::milliseconds prazo);

    void sinal(int numero) const;
    // The exit status, or 128 plus the signal that ended it; nothing while still running.
    std::optional<int> esperarFim(std::chrono::milliseconds prazo);
    long rssEmKb() const;

private:
    void lendo();
    bool esperarNaSaida(const std::function<bool(const std::string&)>& pronto, std::chrono::milliseconds prazo);

    pid_t pid_ = -1;
    int fdSaida_ = -1;
    int fdErros_ = -1;
    bool saidaSemLeitor_ = false;
    std::optional<int> status_;
    std::mutex trava_;
    std::condition_variable chegou_;
    std::string saida_;
    std::string erros_;
    std::thread leitor_;
};

// The listening socket's port.
int portaDe(int socket);

// Waits until the server has accepted the TCP connection of this client
// socket (on 127.0.0.1) and read all that was sent on it, as the kernel's
// table of sockets shows: the server's end gets an inode when accepted, and
// its receive queue empties when read. False at the end of the wait.
bool esperarLida(int socketDoCliente, std::chrono::milliseconds prazo);

}  // namespace teste
