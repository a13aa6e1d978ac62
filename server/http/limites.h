#pragma once

#include "server/http/regra.h"

#include <chrono>
#include <cstddef>

namespace servidor {

// What the server allows a client, in one place: the command line and the
// systemd unit start it with these values, and the tests try each one at
// its edge as shipped.
struct LimitesHttp final {
    // All clients together. The unit grants 65,536 descriptors; a server
    // started by hand under a lower limit takes what that limit leaves.
    unsigned conexoes = 4096;
    // From one client address (0: no cap): every local user holds all of
    // 127/8, so this stops one address, not one attacker; it keeps a
    // single careless client from taking the house.
    unsigned conexoesPorEndereco = 256;
    // A request, head and body together, must be whole this long after its
    // connection opened or the previous answer on it went out; the
    // connection is cut otherwise. It is also as long as a kept connection
    // may sit idle. The client's requests are a few hundred bytes.
    std::chrono::milliseconds prazoPedido{10'000};
    unsigned segundosOcioso = 10;               // silence that ends a connection
    std::size_t memoriaPorConexao = 32 * 1024;  // also bounds the request head
    std::size_t alvoMaximo = 8192;              // its longest target is under 1 KB
    // Answers held for clients that read them slowly, all together. The
    // largest answer (every pool of a contest) is about 115 KB, so this is
    // some 2,300 of them at once: far more than honest readers ever hold,
    // and well inside the memory of the smallest machine that serves a
    // contest. Past it the slowest readers are closed first.
    std::size_t retidoMaximo = std::size_t(256) << 20;
    // From this share of `conexoes` on, room is made ahead of newcomers.
    unsigned percentualCheio = 90;
    unsigned fios = 0;  // 0: one per core
    // What this listener takes: on the players' port the client's GETs,
    // which never carry a body.
    RegraDoOuvinte regra;
};

}  // namespace servidor
