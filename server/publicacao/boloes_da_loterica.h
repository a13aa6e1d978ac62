#pragma once

// What a publication does to the store: one shop's pools of the current
// contest, replaced, withdrawn or written out. The handler knows no more of
// the store than this.

#include "server/acervo/banco.h"
#include "server/acervo/rejeicao.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace servidor {

struct PublicacaoFeita final {
    bool aceita = false;  // false: nothing was written
    std::string resumo;   // one line: what changed, or why nothing did
    std::vector<Rejeicao> rejeitadas;
    std::int64_t boloes = -1;  // pools the file held; -1 when it was refused
};

class BoloesDaLoterica {
public:
    virtual ~BoloesDaLoterica() = default;
    // In one transaction: the file's pools take the place of all of the
    // shop's, or nothing is written. A file's own faults come back as
    // rejeitadas; the store's throw ErroBanco, a shop that may not publish
    // (removed) Recusa.
    virtual PublicacaoFeita substituir(Banco& banco, const std::string& loterica, std::string_view csv) const = 0;
    // Every pool of the shop in the current contest; one line saying what changed.
    virtual std::string retirar(Banco& banco, const std::string& loterica) const = 0;
    // The shop's current pools in the import format, header first.
    virtual std::string escrever(Banco& banco, const std::string& loterica) const = 0;
};

}  // namespace servidor
