#pragma once

#include "server/busca/acervo.h"
#include "server/acervo/banco.h"

namespace servidor {

// Reads the current contest, the shops, the contest's pools and the rankings
// of the past contests, after checking the store's integrity. Throws
// ErroBanco when the store is damaged or its data cannot be served.
//
// A store in a file is read by several connections at once, each over its
// own range of pools, while another one runs the integrity check; all of
// them see the same state of the file, because this connection keeps a read
// transaction open until they are done.
Acervo carregarAcervo(Banco& banco);

// The same with a given number of reading connections (0: as many as the
// machine and the store's size make worth it).
Acervo carregarAcervo(Banco& banco, unsigned leitores);

}  // namespace servidor
