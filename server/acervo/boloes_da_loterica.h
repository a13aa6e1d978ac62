#pragma once

// A shop's own list of pools in the current contest, as a whole: replaced
// from a CSV in the import format (README-csv.md), withdrawn, or written out
// as such a CSV, which imports back unchanged. Each is one transaction on a
// store that may be served meanwhile, and writes nothing when anything in
// the file is wrong. The store's integrity is the caller's to check first
// (verificarIntegridade); an older schema is brought up to date. Store
// failures throw ErroBanco, a refused request Recusa.

#include "server/acervo/banco.h"
#include "server/acervo/rejeicao.h"

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace servidor {

struct RelatorioSubstituicao final {
    int concurso = 0;      // the current one, where the lists were replaced
    int lotericas = 0;     // shops whose list was replaced
    int novos = 0;         // pools added
    int substituidos = 0;  // pools replaced in place, keeping their number
    int inalterados = 0;   // lines equal to a pool already there
    int retirados = 0;     // pools of those shops that the file left out
    // Every bad line, by number; not empty: nothing was written, the counts are 0.
    std::vector<Rejeicao> rejeitadas;
};

// Each shop that the file names gets the file's lines as its whole list:
// what the file does not hold is withdrawn. A line with a codigo_bolao adds
// or replaces that pool; a line without one (the column left out, or the
// field empty) keeps a pool of the shop without a code that is equal to
// it, or adds one. Shops the file does not name keep their pools.
RelatorioSubstituicao substituirBoloes(Banco& banco, std::istream& csv);

// The same for one shop only: a line of another shop is refused, and a file
// with no line withdraws all of the shop's pools.
RelatorioSubstituicao substituirBoloesDaLoterica(Banco& banco, const std::string& loterica, std::istream& csv);

// "concurso 8, 2 lotéricas: 3 bolões novos, 1 substituído, 5 já estavam no banco, 2 retirados"
std::string resumoDaSubstituicao(const RelatorioSubstituicao& r);

// Withdraws all of the shop's pools in the current contest; the line says how many.
std::string retirarBoloesDaLoterica(Banco& banco, const std::string& loterica);

// Withdraws one pool, named by the shop's code for it.
std::string retirarBolao(Banco& banco, const std::string& loterica, const std::string& codigoBolao);

// The shop's pools of the current contest as a CSV of the import format,
// with the codigo_bolao column, by pool number.
void escreverBoloesDaLoterica(Banco& banco, const std::string& loterica, std::ostream& saida);

}  // namespace servidor
