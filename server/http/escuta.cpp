#include "server/http/escuta.h"

#include <systemd/sd-daemon.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace servidor {

namespace {

std::string descrever(const sockaddr_storage& a, int& porta)
{
    char texto[INET6_ADDRSTRLEN] = "?";
    if (a.ss_family == AF_INET6) {
        const auto& a6 = reinterpret_cast<const sockaddr_in6&>(a);
        ::inet_ntop(AF_INET6, &a6.sin6_addr, texto, sizeof texto);
        porta = ntohs(a6.sin6_port);
        return "[" + std::string(texto) + "]:" + std::to_string(porta);
    }
    if (a.ss_family == AF_INET) {
        const auto& a4 = reinterpret_cast<const sockaddr_in&>(a);
        ::inet_ntop(AF_INET, &a4.sin_addr, texto, sizeof texto);
        porta = ntohs(a4.sin_port);
        return std::string(texto) + ":" + std::to_string(porta);
    }
    porta = 0;
    return "família " + std::to_string(a.ss_family);
}

Escuta descreverEscuta(int fd)
{
    Escuta e;
    e.fd = fd;
    sockaddr_storage a{};
    socklen_t tamanho = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &tamanho) == 0)
        e.endereco = descrever(a, e.porta);
    return e;
}

std::string textoDoErro(int erro)
{
    switch (erro) {
    case EACCES:
        return "permissão negada";
    case EADDRINUSE:
        return "a porta já está em uso";
    case EADDRNOTAVAIL:
        return "o endereço não é desta máquina";
    default:
        return std::strerror(erro);
    }
}

}  // namespace

std::variant<Escuta, FalhaDeEscuta> abrirEscuta(const std::string& endereco, int porta)
{
    addrinfo dica{};
    dica.ai_family = AF_UNSPEC;
    dica.ai_socktype = SOCK_STREAM;
    dica.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* lista = nullptr;
    const std::string servico = std::to_string(porta);
    if (const int r = ::getaddrinfo(endereco.c_str(), servico.c_str(), &dica, &lista); r != 0)
        return FalhaDeEscuta{0, "endereço inválido: " + std::string(::gai_strerror(r))};
    int ultimoErro = 0;
    for (const addrinfo* a = lista; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            ultimoErro = errno;
            continue;
        }
        const int sim = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) {
            ::freeaddrinfo(lista);
            return descreverEscuta(fd);
        }
        ultimoErro = errno;
        ::close(fd);
    }
    ::freeaddrinfo(lista);
    return FalhaDeEscuta{ultimoErro, textoDoErro(ultimoErro)};
}

std::optional<OuErro<EscutasDoSystemd>> escutasDoSystemd()
{
    // Unset, so that nothing started from here takes them for its own.
    char** nomes = nullptr;
    const int n = ::sd_listen_fds_with_names(1, &nomes);
    std::vector<std::string> lidos;
    for (char** p = nomes; p && *p; ++p) {
        lidos.emplace_back(*p);
        std::free(*p);
    }
    std::free(nomes);
    if (n == 0)
        return std::nullopt;
    if (n < 0)
        return Erro{"LISTEN_FDS ilegível: " + std::string(std::strerror(-n))};
    if (n > 2)
        return Erro{"o systemd passou " + std::to_string(n)
                    + " sockets; espera-se o dos jogadores e, se tanto, o "
                      "da publicação"};
    for (int fd = SD_LISTEN_FDS_START; fd < SD_LISTEN_FDS_START + n; ++fd) {
        if (::sd_is_socket(fd, AF_UNSPEC, SOCK_STREAM, 1) <= 0)
            return Erro{"o descritor " + std::to_string(fd) + " passado pelo systemd não é um socket TCP que escuta"};
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    const auto nome = [&](int i) { return std::size_t(i) < lidos.size() ? lidos[std::size_t(i)] : std::string(); };
    if (n == 1) {
        if (nome(0) == "publicacao")
            return Erro{"o systemd passou só o socket da publicação; falta o dos jogadores (quinvara-servidor.socket)"};
        return EscutasDoSystemd{descreverEscuta(SD_LISTEN_FDS_START), std::nullopt};
    }
    // Their order is systemd's, not the units': only the name tells them apart.
    const int publicacao = nome(0) == "publicacao" ? 0 : nome(1) == "publicacao" ? 1 : -1;
    if (publicacao < 0 || nome(1 - publicacao) == "publicacao")
        return Erro{"o systemd passou dois sockets sem que só um se chame \"publicacao\" (FileDescriptorName)"};
    return EscutasDoSystemd{descreverEscuta(SD_LISTEN_FDS_START + 1 - publicacao),
                            descreverEscuta(SD_LISTEN_FDS_START + publicacao)};
}

long elevarLimiteDeArquivos()
{
    rlimit limite{};
    if (::getrlimit(RLIMIT_NOFILE, &limite) != 0)
        return -1;
    if (limite.rlim_cur < limite.rlim_max) {
        rlimit novo = limite;
        novo.rlim_cur = limite.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &novo) == 0)
            limite = novo;
    }
    return limite.rlim_cur == RLIM_INFINITY ? -1 : long(limite.rlim_cur);
}

}  // namespace servidor
