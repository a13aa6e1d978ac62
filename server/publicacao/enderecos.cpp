#include "server/publicacao/enderecos.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>

namespace servidor {

namespace {

bool lerV4(std::string_view t, in_addr& a)
{
    return ::inet_pton(AF_INET, std::string(t).c_str(), &a) == 1;
}

bool lerV6(std::string_view t, in6_addr& a)
{
    return ::inet_pton(AF_INET6, std::string(t).c_str(), &a) == 1;
}

}  // namespace

bool ehNumerico(std::string_view endereco)
{
    in_addr v4{};
    in6_addr v6{};
    return lerV4(endereco, v4) || lerV6(endereco, v6);
}

bool ehLoopback(std::string_view endereco)
{
    in_addr v4{};
    if (lerV4(endereco, v4))
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (!lerV6(endereco, v6))
        return false;
    return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
}

std::string textoDoEndereco(std::string_view endereco)
{
    if (ehNumerico(endereco))
        return std::string(endereco);
    char t[INET6_ADDRSTRLEN];
    if (endereco.size() == sizeof(in_addr) && ::inet_ntop(AF_INET, endereco.data(), t, sizeof t))
        return t;
    if (endereco.size() == sizeof(in6_addr) && ::inet_ntop(AF_INET6, endereco.data(), t, sizeof t))
        return t;
    return std::string(endereco);
}

std::string chaveDoEndereco(std::string_view endereco)
{
    in6_addr v6{};
    if (!lerV6(endereco, v6))
        return std::string(endereco);
    char t[INET6_ADDRSTRLEN];
    if (IN6_IS_ADDR_V4MAPPED(&v6))
        return ::inet_ntop(AF_INET, &v6.s6_addr[12], t, sizeof t) ? std::string(t) : std::string(endereco);
    std::fill(std::begin(v6.s6_addr) + 8, std::end(v6.s6_addr), 0);
    return ::inet_ntop(AF_INET6, &v6, t, sizeof t) ? std::string(t) + "/64" : std::string(endereco);
}

}  // namespace servidor
