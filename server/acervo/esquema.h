#pragma once

#include "server/acervo/banco.h"

#include <string>

namespace servidor {

// PRAGMA user_version. 5 has the server write each pool's mask; 4 keeps the
// hashes of the shops' publishing keys; 3 keeps a removed shop, hidden, for
// the rankings' history; 2 stores each pool's
// mask, computed by SQLite, beside its 14 texts and the shop's own code for
// the pool; 1, the first, had only the texts.
inline constexpr int versaoEsquema = 5;
inline constexpr int versaoSemMascara = 1;
inline constexpr int versaoSemRemocao = 2;
inline constexpr int versaoSemChaves = 3;

// Creates the tables in an empty database.
void criarEsquema(Banco& banco);

// The schema version, one of those above; throws ErroBanco when the
// database was not made by this program or was made by a newer one.
int verificarEsquema(Banco& banco);

// Brings an older store to versaoEsquema in one transaction, one step a
// version, keeping every row and its id; false when there was nothing to do.
bool atualizarEsquema(Banco& banco);

// The SQL expression that turns j1 to j14 into the mask in comTriplos()
// form; NULL when a text is not one of the seven column sets.
std::string expressaoMascara();

// The unique index of the pools' codes (bolao_por_codigo): an import of
// many pools drops it and builds it again once they are written, which
// sorts them once instead of putting each in its place.
void apagarIndiceDosCodigos(Banco& banco);
void criarIndiceDosCodigos(Banco& banco);

// The number of the contest marked current; throws ErroBanco when none is.
int concursoAtual(Banco& banco);

}  // namespace servidor
