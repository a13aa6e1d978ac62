#pragma once

#include "server/busca/mascara.h"
#include "server/busca/palpite.h"

namespace servidor {

// A search boiled down to masks, so that a pool is judged in a few word
// operations. Conditions with no tolerance become plain required or
// forbidden bits; only tolerated ones are counted. Pools are judged in the
// form comTriplos() gives them.
struct Filtro final {
    Mascara relevantes = 0;  // bits whose state is fixed
    Mascara exigidos = 0;    // of those, the ones that must be set
    Mascara triplos = 0;     // triple-row signs (bit 42 + j) of blue triples that may fail
    Mascara amarelos = 0;    // yellow columns of rows that may fail
    int toleranciaTriplos = 0;
    int toleranciaAmarelos = 0;
    bool impossivel = false;  // a row asks for a column both set and clear
};

inline constexpr int semAcordo = -1;

// Tolerances from 0 to 5, as the request carries them.
Filtro montarFiltro(const Palpite& palpite, int toleranciaTriplos, int toleranciaAmarelos);

// The number of tolerated misses, or semAcordo when the pool does not fit.
int errosDe(const Filtro& f, Mascara m);

}  // namespace servidor
