// What an idle kept connection costs the process that serves it: the
// resident memory of the given processes (summed: nginx's workers, or the
// one quinvara-servidor) before and after N connections that each asked for
// the contest once and then sit idle, divided by N. The kernel's socket
// buffers are outside both figures.
//
//   bench_ociosas ENDERECO PORTA N PID...
//
// bench_ociosas.sh runs it against the server and against nginx serving the
// same answer, in turns.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

long rssEmKb(const std::vector<long>& pids)
{
    long total = 0;
    for (const long pid : pids) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string linha; std::getline(status, linha);)
            if (linha.starts_with("VmRSS:"))
                total += std::atol(linha.c_str() + 6);
    }
    return total;
}

// One contest request on a connection kept open afterwards; -1 when it failed.
in_addr ali_{};

int ociosa(int porta, int n)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in daqui{}, ali{};
    daqui.sin_family = ali.sin_family = AF_INET;
    // A hundred connections an address: no per-address cap is reached.
    daqui.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 0x10000 + std::uint32_t(n / 100));
    ali.sin_port = htons(std::uint16_t(porta));
    ali.sin_addr = ali_;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&daqui), sizeof daqui) != 0
        || ::connect(fd, reinterpret_cast<sockaddr*>(&ali), sizeof ali) != 0) {
        ::close(fd);
        return -1;
    }
    const std::string pedido = "GET /menupc&versao=%202.3&phone=C&timer=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (::send(fd, pedido.data(), pedido.size(), MSG_NOSIGNAL) != ssize_t(pedido.size())) {
        ::close(fd);
        return -1;
    }
    std::string lido;
    for (char bloco[4096];;) {
        const auto fim = lido.find("\r\n\r\n");
        const auto cl = lido.find("Content-Length: ");
        if (fim != std::string::npos && cl != std::string::npos
            && lido.size() >= fim + 4 + std::strtoul(lido.c_str() + cl + 16, nullptr, 10))
            return fd;
        const ssize_t r = ::recv(fd, bloco, sizeof bloco, 0);
        if (r <= 0) {
            ::close(fd);
            return -1;
        }
        lido.append(bloco, std::size_t(r));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5 || ::inet_pton(AF_INET, argv[1], &ali_) != 1) {
        std::fprintf(stderr, "uso: bench_ociosas ENDERECO PORTA N PID...\n");
        return 2;
    }
    const int porta = std::atoi(argv[2]);
    const int n = std::atoi(argv[3]);
    std::vector<long> pids;
    for (int i = 4; i < argc; ++i)
        pids.push_back(std::atol(argv[i]));
    rlimit l{};
    ::getrlimit(RLIMIT_NOFILE, &l);
    l.rlim_cur = l.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &l);
    // What the first answers leave behind (buffers, caches) is not the connections'.
    for (int i = 0; i < 20; ++i)
        if (const int fd = ociosa(porta, i); fd >= 0)
            ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long antes = rssEmKb(pids);
    std::vector<int> abertas;
    for (int i = 0; i < n; ++i)
        if (const int fd = ociosa(porta, i); fd >= 0)
            abertas.push_back(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long depois = rssEmKb(pids);
    std::printf("%zu conexões ociosas: RSS %ld kB antes, %ld kB depois: %.2f KB cada\n", abertas.size(), antes, depois,
                abertas.empty() ? 0.0 : double(depois - antes) / double(abertas.size()));
    for (const int fd : abertas)
        ::close(fd);
    return abertas.size() == std::size_t(n) ? 0 : 1;
}
