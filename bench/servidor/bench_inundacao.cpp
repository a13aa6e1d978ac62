// A reconnecting flood against the real quinvara-servidor: connections from
// 100 loopback addresses that send nothing and come back as soon as the
// server cuts them, so that its house stays full and every newcomer takes
// somebody's place. Beside it, another client asks for the contest on a
// fresh connection every few milliseconds, as the program does; its
// latencies are measured with the flood and, as the baseline, alone on the
// same server (same cores, same threads), and every request it loses is
// counted.
//
//   bench_inundacao SERVIDOR [segundos] [conexões por endereço] [ulimit -n do servidor] [fios da inundação]
//
// Defaults: 10 s a phase, 200 connections from each address, the server's
// descriptors as the system gives them (0 for them), 4 threads of flood.
// Run as root for the descriptors of 20,000 connections on the flood's side.
// Once the flood comes back faster than the server accepts, the kernel's
// queue of connections not yet accepted stays full, and every newcomer
// waits its length.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Relogio = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int enderecos = 100;
int fiosDaInundacao = 4;
const char* const alvo = "/menupc&versao=%202.3&phone=C&timer=1";

pid_t pidServidor = -1;

// The server on 127.0.0.1 and a free port, its output drained by a thread.
int iniciarServidor(const char* programa, long arquivos)
{
    int saida[2];
    if (::pipe2(saida, O_CLOEXEC) != 0)
        std::exit(1);
    pidServidor = ::fork();
    if (pidServidor == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never left behind by a bench cut short
        ::dup2(saida[1], STDOUT_FILENO);
        if (arquivos > 0) {
            const rlimit l{rlim_t(arquivos), rlim_t(arquivos)};
            ::setrlimit(RLIMIT_NOFILE, &l);
        }
        ::execl(programa, programa, "--endereco", "127.0.0.1", "--porta", "0", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(saida[1]);
    std::string lido;
    const std::string marca = "escutando em http://127.0.0.1:";
    for (char bloco[4096];;) {
        const ssize_t n = ::read(saida[0], bloco, sizeof bloco);
        if (n <= 0) {
            std::fprintf(stderr, "bench_inundacao: o servidor não começou:\n%s", lido.c_str());
            std::exit(1);
        }
        lido.append(bloco, std::size_t(n));
        if (const auto i = lido.find(marca); i != std::string::npos && lido.find('\n', i) != std::string::npos) {
            std::thread([fd = saida[0]] {
                for (char b[65536]; ::read(fd, b, sizeof b) > 0;) {}
            }).detach();
            return std::atoi(lido.c_str() + i + marca.size());
        }
    }
}

long campoDoServidor(const char* nome)
{
    std::ifstream status("/proc/" + std::to_string(pidServidor) + "/status");
    for (std::string linha; std::getline(status, linha);)
        if (linha.starts_with(nome))
            return std::atol(linha.c_str() + std::strlen(nome));
    return -1;
}

int conectar(int porta, const std::string& origem, bool esperar)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (esperar ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0)
        return -1;
    sockaddr_in daqui{}, ali{};
    daqui.sin_family = ali.sin_family = AF_INET;
    ::inet_pton(AF_INET, origem.c_str(), &daqui.sin_addr);
    ali.sin_port = htons(std::uint16_t(porta));
    ali.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int sim = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &sim, sizeof sim);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&daqui), sizeof daqui) != 0
        || (::connect(fd, reinterpret_cast<sockaddr*>(&ali), sizeof ali) != 0 && errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One request on a connection of its own, to its answer's last byte: its
// time in seconds, or a negative one when it was lost.
double pedir(int porta)
{
    const auto t0 = Relogio::now();
    const int fd = conectar(porta, "127.0.201.1", true);
    if (fd < 0) {
        std::fprintf(stderr, "perdido: sem conexão, errno %d\n", errno);
        return -1;
    }
    const timeval espera{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
    const std::string pedido = std::string("GET ") + alvo
                               + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: quinvara\r\n\r\n";
    std::string lido;
    bool inteira = ::send(fd, pedido.data(), pedido.size(), MSG_NOSIGNAL) == ssize_t(pedido.size());
    for (char bloco[8192]; inteira;) {
        const auto fim = lido.find("\r\n\r\n");
        if (fim != std::string::npos) {
            const auto cl = lido.find("Content-Length: ");
            if (cl != std::string::npos && lido.size() >= fim + 4 + std::strtoul(lido.c_str() + cl + 16, nullptr, 10))
                break;
        }
        const ssize_t n = ::recv(fd, bloco, sizeof bloco, 0);
        if (n <= 0)
            inteira = false;
        else
            lido.append(bloco, std::size_t(n));
    }
    ::close(fd);
    if (!inteira || !lido.starts_with("HTTP/1.1 200 ")) {
        static int ditos = 0;
        if (ditos++ < 5)
            std::fprintf(stderr, "perdido: %zu bytes lidos (%s), errno %d\n", lido.size(), lido.substr(0, 40).c_str(),
                         errno);
        return -1;
    }
    return std::chrono::duration<double>(Relogio::now() - t0).count();
}

struct Medida final {
    std::vector<double> segundos;
    int perdidos = 0;
};

// One request every 5 ms for the phase's length.
Medida vitima(int porta, std::chrono::seconds duracao)
{
    Medida m;
    const auto fim = Relogio::now() + duracao;
    for (auto proximo = Relogio::now(); Relogio::now() < fim; proximo = std::max(proximo + 5ms, Relogio::now())) {
        std::this_thread::sleep_until(proximo);
        const double s = pedir(porta);
        if (s < 0)
            ++m.perdidos;
        else
            m.segundos.push_back(s);
    }
    return m;
}

double percentil(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

void dizer(const char* fase, const Medida& m)
{
    std::printf("%s: %zu pedidos, p50 %.3f ms, p99 %.3f ms, pior %.3f ms, %d perdidos\n", fase, m.segundos.size(),
                percentil(m.segundos, 0.5) * 1e3, percentil(m.segundos, 0.99) * 1e3, percentil(m.segundos, 1) * 1e3,
                m.perdidos);
}

class Inundacao final {
public:
    Inundacao(int porta, int porEndereco) : porta_(porta)
    {
        for (int f = 0; f < fiosDaInundacao; ++f)
            fios_.emplace_back([this, f, porEndereco] { rodar(f, porEndereco); });
    }
    ~Inundacao()
    {
        fim_ = true;
        for (std::thread& t : fios_)
            t.join();
    }
    long cortadas() const { return cortadas_; }
    long abertas() const { return abertas_; }

private:
    void rodar(int f, int porEndereco)
    {
        const int ep = ::epoll_create1(EPOLL_CLOEXEC);
        const auto abrir = [&](int i) {
            const int fd = conectar(porta_, "127.0.202." + std::to_string(1 + i % enderecos), false);
            if (fd < 0) {
                ++falhasAoAbrir_;
                return;
            }
            epoll_event e{};
            e.events = EPOLLRDHUP | EPOLLET;
            e.data.u64 = (std::uint64_t(std::uint32_t(i)) << 32) | std::uint32_t(fd);
            ::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &e);
            ++abertas_;
        };
        for (int i = f; i < enderecos * porEndereco; i += fiosDaInundacao)
            abrir(i);
        epoll_event eventos[512];
        while (!fim_) {
            const int n = ::epoll_wait(ep, eventos, 512, 50);
            for (int k = 0; k < n; ++k) {
                ::close(int(std::uint32_t(eventos[k].data.u64)));
                --abertas_;
                ++cortadas_;
                abrir(int(eventos[k].data.u64 >> 32));
            }
        }
        ::close(ep);
    }

    int porta_;
    std::atomic<bool> fim_{false};
    std::atomic<long> cortadas_{0}, abertas_{0}, falhasAoAbrir_{0};
    std::vector<std::thread> fios_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "uso: bench_inundacao SERVIDOR [segundos] [conexões por endereço] [ulimit -n] [fios]\n");
        return 2;
    }
    const auto duracao = std::chrono::seconds(argc > 2 ? std::atoi(argv[2]) : 10);
    int porEndereco = argc > 3 ? std::atoi(argv[3]) : 200;
    const long arquivos = argc > 4 ? std::atol(argv[4]) : 0;
    if (argc > 5)
        fiosDaInundacao = std::max(1, std::atoi(argv[5]));
    std::signal(SIGPIPE, SIG_IGN);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The flood's own descriptors.
    rlimit l{};
    ::getrlimit(RLIMIT_NOFILE, &l);
    l.rlim_cur = l.rlim_max = std::max<rlim_t>(l.rlim_max, rlim_t(enderecos * porEndereco + 1024));
    if (::setrlimit(RLIMIT_NOFILE, &l) != 0) {
        ::getrlimit(RLIMIT_NOFILE, &l);
        l.rlim_cur = l.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &l);
    }
    // The flood's sockets and the client's must all fit in this process's descriptors.
    ::getrlimit(RLIMIT_NOFILE, &l);
    if (l.rlim_cur != RLIM_INFINITY && rlim_t(enderecos * porEndereco + 512) > l.rlim_cur)
        porEndereco = int((l.rlim_cur - 512) / enderecos);
    const int porta = iniciarServidor(argv[1], arquivos);
    std::printf("servidor: %u núcleos, ulimit -n %s; inundação de %d endereços × %d conexões, %d fios\n",
                std::thread::hardware_concurrency(), arquivos > 0 ? std::to_string(arquivos).c_str() : "do sistema",
                enderecos, porEndereco, fiosDaInundacao);
    const long rssInicio = campoDoServidor("VmRSS:");

    const Medida sozinha = vitima(porta, duracao);
    dizer("sem inundação", sozinha);

    Medida comInundacao;
    long cortes = 0;
    double segundos = 0;
    {
        Inundacao inundacao(porta, porEndereco);
        // From the moment the house is full: a cut means a newcomer took a place.
        const auto limite = Relogio::now() + 60s;
        while (inundacao.cortadas() < 1000 && Relogio::now() < limite)
            std::this_thread::sleep_for(10ms);
        const long antes = inundacao.cortadas();
        const auto t0 = Relogio::now();
        comInundacao = vitima(porta, duracao);
        segundos = std::chrono::duration<double>(Relogio::now() - t0).count();
        cortes = inundacao.cortadas() - antes;
        std::printf("inundação: %ld conexões abertas do lado dela, %.0f cortes por segundo\n", inundacao.abertas(),
                    double(cortes) / segundos);
    }
    dizer("com inundação", comInundacao);
    const double p99 = percentil(comInundacao.segundos, 0.99);
    std::printf("p99 com / sem inundação: %.1f×; RSS do servidor %ld kB no início, pico %ld kB\n",
                p99 / std::max(1e-9, percentil(sozinha.segundos, 0.99)), rssInicio, campoDoServidor("VmHWM:"));
    std::printf("meta: p99 com inundação abaixo de 50 ms (%.3f ms) e nenhum pedido perdido (%d): %s\n", p99 * 1e3,
                comInundacao.perdidos, p99 < 0.050 && comInundacao.perdidos == 0 ? "atingida" : "NÃO atingida");
    ::kill(pidServidor, SIGTERM);
    ::waitpid(pidServidor, nullptr, 0);
    return 0;
}
