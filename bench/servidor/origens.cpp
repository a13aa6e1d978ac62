// Preloaded into a load generator (wrk has no option for it), spreads its
// connections to loopback over many source addresses, as many clients
// would come: each connect() of an IPv4 socket to 127/8 is first bound to
// the next of 127.0.1.1 to 127.0.1.N, N from ORIGENS (none set: unchanged).
// The server caps the connections of one address; a load from one address
// would meet that cap, not the server's speed.

#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdlib>

namespace {

using Connect = int (*)(int, const sockaddr*, socklen_t);

unsigned origens()
{
    static const unsigned n = [] {
        const char* v = std::getenv("ORIGENS");
        return v ? unsigned(std::strtoul(v, nullptr, 10)) : 0u;
    }();
    return n;
}

std::atomic<unsigned> proxima{0};

}  // namespace

extern "C" int connect(int fd, const sockaddr* destino, socklen_t tamanho)
{
    static const auto real = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
    const unsigned n = origens();
    if (n > 0 && destino->sa_family == AF_INET && tamanho >= sizeof(sockaddr_in)
        && (ntohl(reinterpret_cast<const sockaddr_in*>(destino)->sin_addr.s_addr) >> 24) == 127) {
        sockaddr_in origem{};
        origem.sin_family = AF_INET;
        origem.sin_addr.s_addr = htonl(0x7f000100u + 1 + proxima.fetch_add(1, std::memory_order_relaxed) % n);
        // The port is chosen at connect(), per destination, so that the
        // addresses do not run out of ports as bound sockets would.
        const int sim = 1;
        ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &sim, sizeof sim);
        ::bind(fd, reinterpret_cast<const sockaddr*>(&origem), sizeof origem);
    }
    return real(fd, destino, tamanho);
}
