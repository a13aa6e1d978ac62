#pragma once

// quinvara-servidor chaves criar | trocar | revogar | listar: the shops'
// publishing keys, as the operator hands them out.

#include <ostream>
#include <string>

namespace servidor {

struct ComandoChaves final {
    enum class Acao { criar, trocar, revogar, listar };
    Acao acao = Acao::listar;
    std::string banco;
    std::string loterica;  // empty for listar
};

// `acao` is the word after "chaves"; `loterica` empty for listar.
ComandoChaves comandoChaves(const std::string& acao, const std::string& banco, const std::string& loterica);
// What the help of each of them says after its own text.
std::string ajudaDasChaves();

// The key of criar and trocar is all that goes to `saida`; the rest, to `erros`.
int executarChaves(const ComandoChaves& c, std::ostream& saida, std::ostream& erros);

}  // namespace servidor
