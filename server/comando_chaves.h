#pragma once

// quinvara-servidor chaves criar | trocar | revogar | listar: the shops'
// publishing keys, as the operator hands them out.

#include "server/base/erro.h"

#include <optional>
#include <ostream>
#include <span>
#include <string>

namespace servidor {

struct ComandoChaves final {
    enum class Acao { criar, trocar, revogar, listar };
    Acao acao = Acao::listar;
    std::string banco;
    std::string loterica;  // empty for listar
};

// `soltos` from "chaves" on; `banco` the value of --banco; `outras`, whether
// any option but --banco was given.
OuErro<ComandoChaves> lerComandoChaves(std::span<const std::string> soltos, const std::optional<std::string>& banco,
                                       bool outras);

// The key of criar and trocar is all that goes to `saida`; the rest, to `erros`.
int executarChaves(const ComandoChaves& c, std::ostream& saida, std::ostream& erros);

}  // namespace servidor
