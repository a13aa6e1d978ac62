#pragma once

#include "server/busca/acervo.h"
#include "server/busca/busca.h"
#include "server/busca/criterio.h"

#include <span>
#include <string>
#include <string_view>

namespace servidor {

inline constexpr std::string_view semResultados = "sem resultados";

// 14 blocks of five lines (team, % 1, % X, team, % 2), a blank line between
// blocks; the shares as whole percentages that add up to 100.
std::string respostaConcurso(const Acervo& acervo);

// What the player would buy, then ";" and the shop's code (read back from
// after the last ";").
std::string linhaDeResultado(const Acervo& acervo, const Achado& achado);

// The lines, each ended by CR LF, or the bare "sem resultados".
std::string respostaResultados(const Acervo& acervo, std::span<const Achado> achados);

// Empty when no shop has the code: the client then says "sem dados".
std::string respostaDetalhes(const Acervo& acervo, std::string_view codigo);

// Three lines per shop, the last one "    Investido: ...".
std::string respostaRanking(const Acervo& acervo, Criterio criterio);

}  // namespace servidor
