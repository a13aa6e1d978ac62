#pragma once

// How a pool of a CSV line is written into the store: the same statements
// for the import and for a shop's whole list.

#include "server/acervo/banco.h"
#include "server/acervo/ler_csv.h"

namespace servidor {

// ?1 the contest, ?2 the shop, ?3 the pool's code or NULL, ?4 to ?21 the values.
inline constexpr const char* inserirBolao =
    "INSERT INTO bolao (concurso, loterica, codigo_bolao, preco_cota, cotas, cotas_disponiveis, j1, j2, j3, j4, j5, "
    "j6, j7, j8, j9, j10, j11, j12, j13, j14, mascara) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
    "?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21)";

// ?1 the pool's id, ?4 to ?21 the values.
inline constexpr const char* substituirBolao =
    "UPDATE bolao SET preco_cota = ?4, cotas = ?5, cotas_disponiveis = ?6, j1 = ?7, j2 = ?8, j3 = ?9, j4 = ?10, "
    "j5 = ?11, j6 = ?12, j7 = ?13, j8 = ?14, j9 = ?15, j10 = ?16, j11 = ?17, j12 = ?18, j13 = ?19, j14 = ?20, "
    "mascara = ?21 WHERE id = ?1";

// ?4 to ?21 of either: the price, the shares, the shares for sale, the 14
// matches' texts and the mask, which the server writes beside them, from
// the same line, in the form the search reads.
void ligarValoresDoBolao(Instrucao& st, const LinhaCsv& l);

}  // namespace servidor
