#include "server/busca/busca.h"

#include "server/base/dobrar.h"
#include "server/busca/linha.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <numeric>
#include <utility>

namespace servidor {

namespace {

// Cheapest share first, then the older pool. Pools come from the store in
// the order of their ids, so a stable sort on the price alone gives that
// order: a radix sort, in two or three passes over the keys, where a
// comparison sort of ten million pools would take seconds.
std::vector<std::uint32_t> ordemPorPreco(const std::vector<Bolao>& boloes)
{
    std::vector<std::uint32_t> ordem(boloes.size());
    std::iota(ordem.begin(), ordem.end(), std::uint32_t{0});
    bool porId = true;
    std::int64_t menorPreco = 0, maiorPreco = 0;
    for (std::size_t i = 0; i < boloes.size(); ++i) {
        porId = porId && (i == 0 || boloes[i - 1].id < boloes[i].id);
        menorPreco = std::min(menorPreco, boloes[i].precoCota);
        maiorPreco = std::max(maiorPreco, boloes[i].precoCota);
    }
    constexpr auto limite = std::int64_t(std::numeric_limits<std::uint32_t>::max());
    if (!porId || menorPreco < 0 || maiorPreco > limite || std::int64_t(boloes.size()) > limite) {
        std::sort(ordem.begin(), ordem.end(), [&](std::uint32_t x, std::uint32_t y) {
            const Bolao &bx = boloes[x], &by = boloes[y];
            return bx.precoCota != by.precoCota ? bx.precoCota < by.precoCota : bx.id < by.id;
        });
        return ordem;
    }
    // The price above, the pool's place below: each pass sorts on 12 bits of the price.
    constexpr int bitsPorPasso = 12;
    constexpr std::size_t baldes = std::size_t{1} << bitsPorPasso;
    std::vector<std::uint64_t> chaves(boloes.size()), outras(boloes.size());
    for (std::size_t i = 0; i < boloes.size(); ++i)
        chaves[i] = std::uint64_t(boloes[i].precoCota) << 32 | i;
    const int bitsDoPreco = int(std::bit_width(std::uint64_t(maiorPreco)));
    for (int desvio = 32; desvio < 32 + bitsDoPreco; desvio += bitsPorPasso) {
        std::vector<std::size_t> inicio(baldes + 1);
        for (const std::uint64_t c : chaves)
            ++inicio[((c >> desvio) & (baldes - 1)) + 1];
        std::partial_sum(inicio.begin(), inicio.end(), inicio.begin());
        for (const std::uint64_t c : chaves)
            outras[inicio[(c >> desvio) & (baldes - 1)]++] = c;
        chaves.swap(outras);
    }
    for (std::size_t i = 0; i < chaves.size(); ++i)
        ordem[i] = std::uint32_t(chaves[i]);
    return ordem;
}

}  // namespace

void indexarBoloes(Acervo& a)
{
    a.boloesPorPreco = ordemPorPreco(a.boloes);
    std::vector<Mascara> mascaras(a.boloesPorPreco.size());
    std::vector<std::uint32_t> porLoterica(a.lotericas.size());
    for (std::size_t k = 0; k < a.boloesPorPreco.size(); ++k) {
        const std::uint32_t b = a.boloesPorPreco[k];
        mascaras[k] = a.mascaras[b];
        ++porLoterica[a.boloes[b].loterica];
    }
    a.boloesDaLoterica.assign(a.lotericas.size(), {});
    for (std::size_t l = 0; l < porLoterica.size(); ++l)
        a.boloesDaLoterica[l].reserve(porLoterica[l]);
    for (const std::uint32_t b : a.boloesPorPreco)
        a.boloesDaLoterica[a.boloes[b].loterica].push_back(b);
    a.fatias = Fatias(mascaras);
    a.textosDasLotericas = textosDasLotericas(a.lotericas);
}

Encontrados buscarBoloes(const Acervo& acervo, const Filtro& filtro, std::size_t limite)
{
    // The slices hold the pools in price order: the misses are all there is left to sort on.
    Encontrados e = selecionar(acervo.fatias, filtro, limite);
    for (Achado& a : e.achados)
        a.bolao = acervo.boloesPorPreco[a.bolao];
    return e;
}

Encontrados buscarPorLoterica(const Acervo& acervo, std::string_view texto, std::size_t limite)
{
    const std::string procurado = dobrar(texto);
    Encontrados e;
    for (std::uint32_t i = 0; i < acervo.lotericas.size(); ++i) {
        const bool serve = acervo.lotericas[i].codigo == texto
                           || acervo.nomesDobrados[i].find(procurado) != std::string::npos
                           || acervo.cidadesDobradas[i].find(procurado) != std::string::npos;
        if (!serve)
            continue;
        const std::vector<std::uint32_t>& daLoterica = acervo.boloesDaLoterica[i];
        e.cabem += daLoterica.size();
        for (std::size_t k = 0; k < daLoterica.size() && e.achados.size() < limite; ++k)
            e.achados.push_back({daLoterica[k], 0});
    }
    return e;
}

}  // namespace servidor
