/*
 * Translates a filter into the lists of slices that a scan reads, sorted by how a miss is treated.
 * The plan holds pointers into the slices, so these must outlive it.
 */
#include "server/busca/plano.h"

#include <algorithm>
#include <bit>

namespace servidor {

namespace {

using Palavra = std::uint64_t;

// An empty list stays empty, and three slices in groups of two become four.
template <class T> void completar(std::vector<T>& v, std::size_t grupo, const T& neutro)
{
    while (!v.empty() && v.size() % grupo != 0)
        v.push_back(neutro);
}

// A limit at least as large as the rows it covers refuses nothing, and
// counting stops there.
int limiteUtil(int tolerancia, std::size_t linhas)
{
    return std::min(tolerancia, int(linhas));
}

}  // namespace

Plano planejar(const Fatias& fatias, const Filtro& f)
{
    Plano p;
    const Palavra* existentes = fatias.existentes();
    // The scan loads this first entry without applying its inversion, so it must stay first and
    // carry 0.
    p.fixas.push_back({existentes, 0});
    for (Mascara m = f.relevantes; m != 0; m &= m - 1) {
        const int bit = std::countr_zero(m);
        // A forbidden bit is inverted, so that a set result means a match in both cases.
        p.fixas.push_back({fatias.fatia(bit), (f.exigidos >> bit) & 1 ? Palavra{0} : ~Palavra{0}});
    }
    for (Mascara m = f.triplos; m != 0; m &= m - 1)
        p.triplos.push_back(fatias.fatia(std::countr_zero(m)));
    for (int j = 0; j < jogosPorConcurso; ++j) {
        std::array<const Palavra*, 3> colunas{};
        std::size_t n = 0;
        for (int c = 0; c < 3; ++c)
            if ((colunasDoJogo(f.amarelos, j) >> c) & 1)
                colunas[n++] = fatias.fatia(3 * j + c);
        if (n == 1)
            p.amarelos.push_back(colunas[0]);
        else if (n > 1)
            p.amarelosJuntos.push_back({colunas[0], colunas[1], n == 3 ? colunas[2] : colunas[0]});
    }
    // Limits are cut before the padding, which would otherwise count as rows: tolerance 5 over
    // three triples becomes 3, not 4.
    p.toleranciaTriplos = limiteUtil(f.toleranciaTriplos, p.triplos.size());
    p.toleranciaAmarelos = limiteUtil(f.toleranciaAmarelos, p.amarelos.size() + p.amarelosJuntos.size());
    completar(p.triplos, faltasPorPassada, existentes);
    completar(p.amarelos, faltasPorPassada, existentes);
    return p;
}

}  // namespace servidor
