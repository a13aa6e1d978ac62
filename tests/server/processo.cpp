#include "tests/server/processo.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace teste {

namespace {

using Relogio = std::chrono::steady_clock;

// Between fork and exec only async-signal-safe calls: the number is written by hand.
void escreverNumero(char* destino, long n)
{
    char digitos[24];
    int k = 0;
    do {
        digitos[k++] = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (k > 0)
        *destino++ = digitos[--k];
    *destino = '\0';
}

}  // namespace

Processo::Processo(Opcoes opcoes) : saidaSemLeitor_(opcoes.saidaSemLeitor)
{
    std::vector<std::string> args{opcoes.executavel.value_or(QUINVARA_SERVIDOR)};
    args.insert(args.end(), opcoes.argumentos.begin(), opcoes.argumentos.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> ambiente;
    for (char** e = environ; *e; ++e) {
        const std::string_view v(*e);
        if (!v.starts_with("LISTEN_") && !v.starts_with("NOTIFY_SOCKET="))
            ambiente.emplace_back(v);
    }
    ambiente.insert(ambiente.end(), opcoes.ambiente.begin(), opcoes.ambiente.end());
    char listenPid[48] = "LISTEN_PID=";
    std::vector<char*> envp;
    for (std::string& e : ambiente)
        envp.push_back(e.data());
    const bool dois = opcoes.socketDoSystemd >= 0 && opcoes.socketDaPublicacao >= 0;
    std::string listenFds = dois ? "LISTEN_FDS=2" : "LISTEN_FDS=1";
    std::string nomes = opcoes.publicacaoPrimeiro ? "LISTEN_FDNAMES=publicacao:quinvara-servidor.socket"
                                                  : "LISTEN_FDNAMES=quinvara-servidor.socket:publicacao";
    if (opcoes.socketDoSystemd >= 0) {
        envp.push_back(listenFds.data());
        envp.push_back(listenPid);
        if (dois)
            envp.push_back(nomes.data());
    }
    envp.push_back(nullptr);

    int saida[2], erros[2];
    if (::pipe2(saida, O_CLOEXEC) != 0 || ::pipe2(erros, O_CLOEXEC) != 0)
        throw std::runtime_error("sem pipes");
    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("fork falhou");
    if (pid_ == 0) {
        ::dup2(saida[1], STDOUT_FILENO);
        ::dup2(erros[1], STDERR_FILENO);
        if (opcoes.socketDoSystemd >= 0) {
            if (dois) {
                // Both above 4 first, so that neither dup2 overwrites the other's source.
                const int jogadores = ::fcntl(opcoes.socketDoSystemd, F_DUPFD, 10);
                const int publicacao = ::fcntl(opcoes.socketDaPublicacao, F_DUPFD, 10);
                ::dup2(opcoes.publicacaoPrimeiro ? publicacao : jogadores, 3);
                ::dup2(opcoes.publicacaoPrimeiro ? jogadores : publicacao, 4);
            } else {
                ::dup2(opcoes.socketDoSystemd, 3);
            }
            escreverNumero(listenPid + std::strlen("LISTEN_PID="), long(::getpid()));
        }
        ::close_range(opcoes.socketDoSystemd < 0 ? 3 : dois ? 5 : 4, ~0U, 0);
        if (opcoes.usuario
            && (::setgroups(0, nullptr) != 0 || ::setgid(*opcoes.usuario) != 0 || ::setuid(*opcoes.usuario) != 0))
            ::_exit(126);
        if (opcoes.arquivos) {
            const rlimit limite{*opcoes.arquivos, *opcoes.arquivos};
            if (::setrlimit(RLIMIT_NOFILE, &limite) != 0)
                ::_exit(126);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(saida[1]);
    ::close(erros[1]);
    fdSaida_ = saida[0];
    fdErros_ = erros[0];
    leitor_ = std::thread([this] { lendo(); });
}

Processo::~Processo()
{
    if (!status_) {
        ::kill(pid_, SIGKILL);
        esperarFim(std::chrono::seconds(30));
    }
    if (leitor_.joinable())
        leitor_.join();
    ::close(fdSaida_);
    ::close(fdErros_);
}

void Processo::lendo()
{
    bool saidaAberta = !saidaSemLeitor_, errosAbertos = true;
    while (saidaAberta || errosAbertos) {
        pollfd fds[2] = {{saidaAberta ? fdSaida_ : -1, POLLIN, 0}, {errosAbertos ? fdErros_ : -1, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents == 0)
                continue;
            char bloco[65536];
            const ssize_t n = ::read(fds[i].fd, bloco, sizeof bloco);
            const std::lock_guard guarda(trava_);
            if (n <= 0)
                (i == 0 ? saidaAberta : errosAbertos) = false;
            else
                (i == 0 ? saida_ : erros_).append(bloco, std::size_t(n));
            chegou_.notify_all();
        }
    }
}

bool Processo::esperarSaida(const std::string& texto, std::chrono::milliseconds prazo)
{
    return lerSaidaAte(texto, prazo);
}

bool Processo::esperarErros(const std::string& texto, std::chrono::milliseconds prazo)
{
    std::unique_lock guarda(trava_);
    return chegou_.wait_for(guarda, prazo, [&] { return erros_.find(texto) != std::string::npos; });
}

std::string Processo::saida()
{
    const std::lock_guard guarda(trava_);
    return saida_;
}

std::string Processo::erros()
{
    const std::lock_guard guarda(trava_);
    return erros_;
}

int Processo::porta(std::chrono::milliseconds prazo)
{
    const std::string marca = "escutando em http://";
    const auto linhaInteira = [&](const std::string& t) {
        const auto i = t.find(marca);
        return i != std::string::npos && t.find('\n', i) != std::string::npos;
    };
    if (!esperarNaSaida(linhaInteira, prazo))
        return -1;
    const std::string s = saida();
    const auto inicio = s.find(marca) + marca.size();
    const std::string endereco = s.substr(inicio, s.find_first_of(" \n", inicio) - inicio);
    const auto doisPontos = endereco.rfind(':');
    return doisPontos == std::string::npos ? -1 : std::atoi(endereco.c_str() + doisPontos + 1);
}

bool Processo::lerSaidaAte(const std::string& texto, std::chrono::milliseconds prazo)
{
    return esperarNaSaida([&](const std::string& t) { return t.find(texto) != std::string::npos; }, prazo);
}

bool Processo::esperarNaSaida(const std::function<bool(const std::string&)>& pronto, std::chrono::milliseconds prazo)
{
    if (!saidaSemLeitor_) {
        std::unique_lock guarda(trava_);
        return chegou_.wait_for(guarda, prazo, [&] { return pronto(saida_); });
    }
    const auto fim = Relogio::now() + prazo;
    for (;;) {
        {
            const std::lock_guard guarda(trava_);
            if (pronto(saida_))
                return true;
        }
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fim - Relogio::now());
        pollfd fd{fdSaida_, POLLIN, 0};
        if (resta.count() <= 0 || ::poll(&fd, 1, int(resta.count())) <= 0)
            return false;
        char bloco[65536];
        const ssize_t n = ::read(fdSaida_, bloco, sizeof bloco);
        if (n <= 0)
            return false;
        const std::lock_guard guarda(trava_);
        saida_.append(bloco, std::size_t(n));
    }
}

void Processo::sinal(int numero) const
{
    ::kill(pid_, numero);
}

std::optional<int> Processo::esperarFim(std::chrono::milliseconds prazo)
{
    const auto fim = Relogio::now() + prazo;
    while (!status_) {
        int s = 0;
        const pid_t r = ::waitpid(pid_, &s, WNOHANG);
        if (r == pid_)
            status_ = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
        else if (Relogio::now() >= fim)
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Gone: what it wrote is all in the pipes, read to their end before answering.
    if (status_ && leitor_.joinable())
        leitor_.join();
    return status_;
}

long Processo::rssEmKb() const
{
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string linha; std::getline(status, linha);)
        if (linha.starts_with("VmRSS:"))
            return std::stol(linha.substr(6));
    return -1;
}

int portaDe(int socket)
{
    sockaddr_in a{};
    socklen_t tamanho = sizeof a;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&a), &tamanho);
    return ntohs(a.sin_port);
}

bool esperarLida(int socketDoCliente, std::chrono::milliseconds prazo)
{
    sockaddr_in local{}, remoto{};
    socklen_t n = sizeof local;
    if (::getsockname(socketDoCliente, reinterpret_cast<sockaddr*>(&local), &n) != 0)
        return false;
    n = sizeof remoto;
    if (::getpeername(socketDoCliente, reinterpret_cast<sockaddr*>(&remoto), &n) != 0)
        return false;
    const unsigned portaCliente = ntohs(local.sin_port), portaServidor = ntohs(remoto.sin_port);
    const auto fim = Relogio::now() + prazo;
    do {
        std::ifstream tabela("/proc/net/tcp");
        std::string linha;
        std::getline(tabela, linha);  // the heading
        while (std::getline(tabela, linha)) {
            unsigned endLocal = 0, pLocal = 0, endRemoto = 0, pRemoto = 0, estado = 0;
            unsigned long filaSaida = 0, filaEntrada = 0, inode = 0;
            // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
            if (std::sscanf(linha.c_str(), "%*d: %X:%X %X:%X %X %lX:%lX %*X:%*X %*X %*u %*u %lu", &endLocal, &pLocal,
                            &endRemoto, &pRemoto, &estado, &filaSaida, &filaEntrada, &inode)
                    == 8
                && pLocal == portaServidor && pRemoto == portaCliente && inode != 0 && filaEntrada == 0)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (Relogio::now() < fim);
    return false;
}

}  // namespace teste
