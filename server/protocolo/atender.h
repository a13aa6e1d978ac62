#pragma once

#include "server/busca/acervo.h"
#include "server/busca/acervo_servido.h"
#include "server/http/atendente.h"

#include <string_view>

namespace servidor {

// The whole protocol, from the raw request target to the answer; the HTTP
// layer only carries it. A good answer comes as the set keeps it
// (Resposta::guardado), shared with the requests that ask the same.
Resposta atenderGuardado(const Acervo& acervo, std::string_view alvo);

// The same with the body in Resposta::corpo, for callers that read it.
Resposta atender(const Acervo& acervo, std::string_view alvo);

// The six requests over the set being served: each request takes the set
// once and answers wholly from it.
class AtendenteLoteca final : public Atendente {
public:
    explicit AtendenteLoteca(const AcervoServido& acervo) : acervo_(acervo) {}
    Resposta atender(const PedidoHttp& pedido) const override;

private:
    const AcervoServido& acervo_;
};

}  // namespace servidor
