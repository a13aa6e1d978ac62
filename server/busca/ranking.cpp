#include "server/busca/ranking.h"

#include <algorithm>
#include <bit>
#include <map>

namespace servidor {

namespace {

// Always inlined, so that it counts with the instructions of the function
// it is in.
[[gnu::always_inline]] inline int pontosDe(Mascara colunas, Mascara resultado, Criterio criterio)
{
    if (criterio == Criterio::pontos)
        return std::popcount(colunas & resultado);
    return std::popcount(linhasComUma(colunas) & linhasComAlgum(colunas & resultado));
}

}  // namespace

int pontuar(Mascara colunas, Mascara resultado, Criterio criterio)
{
    return pontosDe(colunas, resultado, criterio);
}

// Every pool of the past contests is counted: with the popcount
// instruction where the processor has it, though the build targets every x86-64.
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target_clones("popcnt", "default")))
#endif
std::vector<Classificacao>
classificar(std::span<const Apuracao> apuracoes, Criterio criterio, std::size_t limite)
{
    std::map<std::uint32_t, Classificacao> porLoterica;
    for (const Apuracao& a : apuracoes) {
        Classificacao& c = porLoterica[a.loterica];
        c.loterica = a.loterica;
        c.pontos += pontosDe(a.colunas, a.resultado, criterio);
        c.boloes += 1;
        c.investido += a.investido;
    }
    std::vector<Classificacao> lista;
    lista.reserve(porLoterica.size());
    for (const auto& [indice, c] : porLoterica)
        lista.push_back(c);
    const auto melhor = [](const Classificacao& a, const Classificacao& b) {
        if (a.pontos != b.pontos)
            return a.pontos > b.pontos;
        if (a.investido != b.investido)
            return a.investido > b.investido;
        return a.loterica < b.loterica;
    };
    const std::size_t n = std::min(limite, lista.size());
    std::partial_sort(lista.begin(), lista.begin() + std::ptrdiff_t(n), lista.end(), melhor);
    lista.resize(n);
    return lista;
}

}  // namespace servidor
