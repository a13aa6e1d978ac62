#pragma once

#include "server/acervo.h"
#include "server/banco.h"

namespace servidor {

// Reads the current contest, the shops, the contest's pools and the rankings
// of the past contests. Throws ErroBanco when the data cannot be served.
Acervo carregarAcervo(Banco& banco);

}  // namespace servidor
