#pragma once

// A publication's work on the store, as the operator's own commands do it:
// one shop's list replaced, withdrawn or written out.

#include "server/publicacao/boloes_da_loterica.h"

namespace servidor {

class BoloesDoAcervo final : public BoloesDaLoterica {
public:
    PublicacaoFeita substituir(Banco& banco, const std::string& loterica, std::string_view csv) const override;
    std::string retirar(Banco& banco, const std::string& loterica) const override;
    std::string escrever(Banco& banco, const std::string& loterica) const override;
};

}  // namespace servidor
