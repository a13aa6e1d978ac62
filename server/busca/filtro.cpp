#include "server/busca/filtro.h"

#include <bit>

namespace servidor {

Filtro montarFiltro(const Palpite& palpite, int toleranciaTriplos, int toleranciaAmarelos)
{
    Filtro f;
    f.toleranciaTriplos = toleranciaTriplos;
    f.toleranciaAmarelos = toleranciaAmarelos;
    Mascara exigidos = 0;
    Mascara proibidos = 0;
    for (int j = 0; j < jogosPorConcurso; ++j) {
        const LinhaPalpite& l = palpite[std::size_t(j)];
        if (l.secos == todasColunas) {
            if (toleranciaTriplos > 0)
                f.triplos |= Mascara{1} << (inicioDosTriplos + j);
            else
                exigidos |= noJogo(todasColunas, j);
        } else if (l.secos != 0) {
            // A blue single or double asks for exactly those columns.
            exigidos |= noJogo(l.secos, j);
            proibidos |= noJogo(todasColunas & ~l.secos, j);
        }
        if (toleranciaAmarelos > 0) {
            f.amarelos |= noJogo(l.peloMenos, j);
        } else {
            exigidos |= noJogo(l.peloMenos, j);
        }
        proibidos |= noJogo(l.contra, j);
    }
    f.impossivel = (exigidos & proibidos) != 0;
    f.relevantes = exigidos | proibidos;
    f.exigidos = exigidos;
    return f;
}

int errosDe(const Filtro& f, Mascara m)
{
    if (f.impossivel || (m & f.relevantes) != f.exigidos)
        return semAcordo;
    const int triplos = std::popcount(~m & f.triplos);
    const int amarelos = std::popcount(linhasComAlgum(~m & f.amarelos));
    if (triplos > f.toleranciaTriplos || amarelos > f.toleranciaAmarelos)
        return semAcordo;
    return triplos + amarelos;
}

}  // namespace servidor
