#include "server/busca/busca.h"

#include "server/base/dobrar.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <numeric>
#include <utility>

namespace servidor {

namespace {

using Palavra = std::uint64_t;

constexpr int maiorTolerancia = 5;

// The misses of 64 pools at once, counted only up to one past the limit T,
// which is all that the refusal and a listed pool's misses need:
// peloMenos[i] holds the pools with at least i + 1 misses.
template <int T>
struct Faltas final {
    std::array<Palavra, T + 1> peloMenos{};

    void somar(Palavra falhou)
    {
        for (int i = T; i > 0; --i)
            peloMenos[std::size_t(i)] |= peloMenos[std::size_t(i - 1)] & falhou;
        peloMenos[0] |= falhou;
    }

    Palavra demais() const { return peloMenos[T]; }

    int de(int k) const
    {
        int n = 0;
        for (std::size_t i = 0; i < T; ++i)
            n += int((peloMenos[i] >> k) & 1);
        return n;
    }
};

// The slices a search reads, by what it asks of them.
struct Plano final {
    const Palavra* existentes = nullptr;
    std::vector<const Palavra*> exigidas;
    std::vector<const Palavra*> proibidas;
    std::vector<const Palavra*> triplos;   // a miss where the bit is clear
    std::vector<const Palavra*> amarelos;  // rows with one yellow: likewise
    // Rows with several yellows, a miss unless all are set; a third place
    // left over repeats the first.
    std::vector<std::array<const Palavra*, 3>> amarelosJuntos;
    int toleranciaTriplos = 0;
    int toleranciaAmarelos = 0;
};

// A limit at least as large as the rows it covers refuses nothing, and
// counting stops there.
int limiteUtil(int tolerancia, std::size_t linhas)
{
    return std::min(tolerancia, int(linhas));
}

Plano planejar(const Fatias& fatias, const Filtro& f)
{
    Plano p;
    p.existentes = fatias.existentes();
    for (Mascara m = f.relevantes; m != 0; m &= m - 1) {
        const int bit = std::countr_zero(m);
        ((f.exigidos >> bit) & 1 ? p.exigidas : p.proibidas).push_back(fatias.fatia(bit));
    }
    for (Mascara m = f.triplos; m != 0; m &= m - 1)
        p.triplos.push_back(fatias.fatia(std::countr_zero(m)));
    for (int j = 0; j < jogosPorConcurso; ++j) {
        std::vector<const Palavra*> colunas;
        for (int c = 0; c < 3; ++c)
            if ((colunasDoJogo(f.amarelos, j) >> c) & 1)
                colunas.push_back(fatias.fatia(3 * j + c));
        if (colunas.size() == 1)
            p.amarelos.push_back(colunas[0]);
        else if (!colunas.empty())
            p.amarelosJuntos.push_back({colunas[0], colunas[1], colunas.size() == 3 ? colunas[2] : colunas[0]});
    }
    p.toleranciaTriplos = limiteUtil(f.toleranciaTriplos, p.triplos.size());
    p.toleranciaAmarelos = limiteUtil(f.toleranciaAmarelos, p.amarelos.size() + p.amarelosJuntos.size());
    return p;
}

// Words ahead that every slice is asked for, a line at a time: the scan
// reads ten or so slices side by side, more streams than the hardware
// follows well on its own once the store outgrows the caches.
constexpr std::size_t distanciaDeLeitura = 256;

// 64 pools per step: the fixed bits first, then, while any pool is left,
// the tolerated misses.
template <int TT, int TA>
void varrer(const Plano& p, std::size_t palavras, std::vector<Achado>& achados)
{
    for (std::size_t w = 0; w < palavras; ++w) {
        if (w % 8 == 0) {
            const std::size_t adiante = std::min(w + distanciaDeLeitura, palavras - 1);
            __builtin_prefetch(p.existentes + adiante);
            for (const Palavra* f : p.exigidas)
                __builtin_prefetch(f + adiante);
            for (const Palavra* f : p.proibidas)
                __builtin_prefetch(f + adiante);
            for (const Palavra* f : p.triplos)
                __builtin_prefetch(f + adiante);
            for (const Palavra* f : p.amarelos)
                __builtin_prefetch(f + adiante);
            for (const auto& juntos : p.amarelosJuntos)
                for (const Palavra* f : juntos)
                    __builtin_prefetch(f + adiante);
        }
        Palavra aceitos = p.existentes[w];
        for (const Palavra* f : p.exigidas)
            aceitos &= f[w];
        for (const Palavra* f : p.proibidas)
            aceitos &= ~f[w];
        if (aceitos == 0)
            continue;
        Faltas<TT> triplos;
        Faltas<TA> amarelos;
        for (const Palavra* f : p.triplos)
            triplos.somar(~f[w]);
        for (const Palavra* f : p.amarelos)
            amarelos.somar(~f[w]);
        for (const auto& [a, b, c] : p.amarelosJuntos)
            amarelos.somar(~(a[w] & b[w] & c[w]));
        for (aceitos &= ~(triplos.demais() | amarelos.demais()); aceitos != 0; aceitos &= aceitos - 1) {
            const int k = std::countr_zero(aceitos);
            achados.push_back({std::uint32_t(w * 64 + std::size_t(k)), triplos.de(k) + amarelos.de(k)});
        }
    }
}

using Varredura = void (*)(const Plano&, std::size_t, std::vector<Achado>&);

constexpr auto varreduras = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<Varredura, sizeof...(I)>{
        &varrer<int(I / (maiorTolerancia + 1)), int(I % (maiorTolerancia + 1))>...};
}(std::make_index_sequence<(maiorTolerancia + 1) * (maiorTolerancia + 1)>{});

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
}

std::vector<Achado> filtrar(const Fatias& fatias, const Filtro& filtro)
{
    std::vector<Achado> achados;
    if (filtro.impossivel)
        return achados;
    const Plano p = planejar(fatias, filtro);
    // Tolerances come from one digit each, 0 to 5.
    const auto tt = std::size_t(std::clamp(p.toleranciaTriplos, 0, maiorTolerancia));
    const auto ta = std::size_t(std::clamp(p.toleranciaAmarelos, 0, maiorTolerancia));
    varreduras[tt * (maiorTolerancia + 1) + ta](p, fatias.palavras(), achados);
    return achados;
}

void ordenar(std::vector<Achado>& achados, std::size_t limite)
{
    // A counting sort on the misses alone: stable, and in one pass.
    std::array<std::size_t, 2 * jogosPorConcurso + 2> inicio{};
    for (const Achado& a : achados)
        ++inicio[std::size_t(a.erros) + 1];
    std::partial_sum(inicio.begin(), inicio.end(), inicio.begin());
    std::vector<Achado> ordenados(std::min(limite, achados.size()));
    for (const Achado& a : achados)
        if (std::size_t& lugar = inicio[std::size_t(a.erros)]; lugar++ < ordenados.size())
            ordenados[lugar - 1] = a;
    achados = std::move(ordenados);
}

Encontrados buscarBoloes(const Acervo& acervo, const Filtro& filtro, std::size_t limite)
{
    // The slices hold the pools in price order: the misses are all there is left to sort on.
    Encontrados e{filtrar(acervo.fatias, filtro), 0};
    e.cabem = e.achados.size();
    ordenar(e.achados, limite);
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
