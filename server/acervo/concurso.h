#pragma once

// A season's contests: opening the next one, the public's shares during
// the week, and the results. Each is one transaction on a store that may be
// served meanwhile; each checks all it is given before it writes anything.
// The store's integrity is the caller's to check first (verificarIntegridade);
// an older schema is brought up to date. Store failures throw ErroBanco, a
// refused request Recusa.

#include "server/acervo/banco.h"
#include "server/acervo/jogos_csv.h"
#include "server/acervo/rejeicao.h"

#include <istream>
#include <string>

namespace servidor {

// Makes contest `numero` the current one with the matches of the file (see
// README-jogos.md); the current one before it becomes a played contest and
// keeps its pools for the rankings. `numero` must be above every contest of
// the store.
Mudanca abrirConcurso(Banco& banco, int numero, std::istream& jogos);

// A new store at `caminho` with contest `numero` open, made beside it and put
// in its place in one step: a store is there whole, or nothing is. A store
// that appeared there meanwhile is not replaced: the contest opens in it.
Mudanca criarComConcurso(const std::string& caminho, int numero, std::istream& jogos);

// New shares for some matches of the current contest.
Mudanca atualizarPercentuais(Banco& banco, std::istream& percentuais);

// The results of contest `numero`, the current one or a played one, in
// match order: 14 of "1", "X" (or "x"), "2", or "-" for an annulled match.
// A result already recorded is corrected. The rankings count the results of
// played contests only: the current one's count once the next is opened.
Mudanca gravarResultados(Banco& banco, int numero, const std::string& resultados);

}  // namespace servidor
