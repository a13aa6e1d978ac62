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

// What the cut-off note tells the player to do, by kind of search.
inline constexpr std::string_view estreitarPesquisa = "marque mais jogos para estreitar a busca";
inline constexpr std::string_view estreitarLoterica = "escreva o código ou mais do nome para estreitar a busca";

// The note before a cut list, with both figures: no ";", so opening it
// asks nothing.
std::string avisoDeCorte(std::size_t listados, std::size_t cabem, std::string_view comoEstreitar);

// The lines, each ended by CR LF, or the bare "sem resultados"; when more
// pools fit than are listed, the note comes first, as a line of its own.
std::string respostaResultados(const Acervo& acervo, const Encontrados& encontrados, std::string_view comoEstreitar);

// Empty when no shop has the code: the client then says "sem dados".
std::string respostaDetalhes(const Acervo& acervo, std::string_view codigo);

// Three lines per shop, the last one "    Investido: ...".
std::string respostaRanking(const Acervo& acervo, Criterio criterio);

}  // namespace servidor
