// A connection's raw bytes read by the server and by Boost.Beast's request
// parser: they must agree on where each request ends, its method, target,
// version, fields and body, whether the connection goes on, and whether it
// is taken at all, but for the differences docs/servidor.md lists. The
// first byte picks the listener: the players' port or one that takes bodies.
#include "fuzz/exigir.h"
#include "fuzz/servidor/juizo.h"

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    if (tamanho == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(dados) + 1, tamanho - 1);
    const std::string d = juiz::divergencia(bytes, juiz::ouvinteDoJuiz(dados[0]), juiz::cabecaDoJuiz);
    if (!d.empty())
        std::fprintf(stderr, "%s\n", d.c_str());
    fuzz::exigir(d.empty(), "the server and Beast read the bytes alike, but for the differences listed");
    return 0;
}
