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
    // Where this is set, a connection may wait this long for a request's
    // first byte, and prazoPedido counts from that byte instead: an upload
    // takes its time once it has begun, an idle connection does not.
    std::chrono::milliseconds prazoOcioso{0};
    unsigned segundosOcioso = 10;                            // an answer of which no byte is taken for this long is cut
    std::size_t memoriaPorConexao = std::size_t{32} * 1024;  // also bounds the request head
    std::size_t alvoMaximo = 8192;                           // its longest target is under 1 KB
    // Answers held for clients that read them slowly, all together. The
    // largest answer (every pool of a contest) is about 115 KB, so this is
    // some 2,300 of them at once: far more than honest readers ever hold,
    // and well inside the memory of the smallest machine that serves a
    // contest. No answer is built while it is reached; the readers who
    // have held theirs longest are closed to make room.
    std::size_t retidoMaximo = std::size_t(256) << 20;
    // Bodies a listener keeps whole until they are answered, all together;
    // a request whose announced body does not fit gets 503 at once.
    std::size_t corposMaximo = std::size_t(64) << 20;
    // From this share of `conexoes` on, room is made ahead of newcomers.
    unsigned percentualCheio = 90;
    unsigned fios = 0;  // 0: one per core
    // What this listener takes: on the players' port the client's GETs,
    // which never carry a body.
    RegraDoOuvinte regra;
};

// The shops' publishing listener: behind nginx, so every connection comes
// from one address; few at once, each an upload of at most 16 MiB that may
// take two minutes on a slow line once begun, four of them held at most.
inline LimitesHttp limitesDaPublicacao()
{
    LimitesHttp l;
    l.conexoes = 64;
    l.conexoesPorEndereco = 0;
    l.prazoPedido = std::chrono::seconds(120);
    l.prazoOcioso = std::chrono::seconds(10);
    l.regra = regraDaPublicacao();
    l.corposMaximo = std::size_t(64) << 20;
    l.retidoMaximo = std::size_t(64) << 20;
    l.fios = 2;
    return l;
}

}  // namespace servidor
