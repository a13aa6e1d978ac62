#include "server/busca/busca.h"
#include "server/busca/plano.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace servidor {

namespace {

using Palavra = std::uint64_t;
// Two words to an operation, in the vector registers that every x86-64
// has; the compiler splits or widens it for other targets.
using Par = Palavra __attribute__((vector_size(16)));
constexpr std::size_t paresPorBloco = palavrasPorBloco / 2;
using Bloco = std::array<Par, paresPorBloco>;

Par ler(const Palavra* fatia, std::size_t par)
{
    Par v;
    std::memcpy(&v, fatia + 2 * par, sizeof v);
    return v;
}

Palavra palavra(const Bloco& b, std::size_t w)
{
    return b[w / 2][w % 2];
}

// The misses of a block's pools, counted only up to one past the limit T,
// which is all that the refusal and a listed pool's misses need:
// peloMenos[i] holds the pools with at least i + 1 misses. Nothing is
// counted with no tolerance: the scan then reads no tolerated slice.
template <int T> class Faltas final {
public:
    void somarFatias(const std::vector<const Palavra*>& fatias, std::size_t inicio)
    {
        for (std::size_t i = 0; i < fatias.size(); i += faltasPorPassada) {
            const Palavra* a = fatias[i] + inicio;
            const Palavra* b = fatias[i + 1] + inicio;
            passar([&](std::size_t k) { return std::array{~ler(a, k), ~ler(b, k)}; });
        }
    }

    void somarJuntos(const std::vector<std::array<const Palavra*, 3>>& juntos, std::size_t inicio)
    {
        for (const auto& [a, b, c] : juntos)
            passar([&, a = a + inicio, b = b + inicio, c = c + inicio](std::size_t k) {
                return std::array{~(ler(a, k) & ler(b, k) & ler(c, k))};
            });
    }

    // The pools with more misses than the limit.
    const Bloco& demais() const { return peloMenos_[T]; }

    // The pools of word w with at least i misses.
    Palavra aoMenos(std::size_t w, int i) const
    {
        if (i == 0)
            return ~Palavra{0};
        if constexpr (T == 0)
            return 0;
        else
            return i <= T + 1 ? palavra(peloMenos_[std::size_t(i - 1)], w) : 0;
    }

    int de(std::size_t w, int k) const
    {
        int n = 0;
        for (std::size_t i = 0; i < T; ++i)
            n += int((palavra(peloMenos_[i], w) >> k) & 1);
        return n;
    }

private:
    // One pass over the block for the misses that `falhas` gives at each
    // pair of words, the counts held in registers along the way.
    template <class Falhas> void passar(const Falhas& falhas)
    {
        if (vazio_)
            passar<true>(falhas);
        else
            passar<false>(falhas);
        vazio_ = false;
    }

    template <bool primeira, class Falhas> void passar(const Falhas& falhas)
    {
        for (std::size_t k = 0; k < paresPorBloco; ++k) {
            std::array<Par, T + 1> c{};
            if constexpr (!primeira)
                for (std::size_t i = 0; i <= T; ++i)
                    c[i] = peloMenos_[i][k];
            for (const Par falhou : falhas(k)) {
                for (std::size_t i = T; i > 0; --i)
                    c[i] |= c[i - 1] & falhou;
                c[0] |= falhou;
            }
            for (std::size_t i = 0; i <= T; ++i)
                peloMenos_[i][k] = c[i];
        }
    }

    // Left unset until the first pass, which writes every word.
    std::array<Bloco, T + 1> peloMenos_;
    bool vazio_ = true;
};

// aceitos &= each of the N slices at `fixas`, read as the plan says.
template <std::size_t N> void aplicar(Bloco& aceitos, const FatiaFixa* fixas, std::size_t inicio)
{
    std::array<const Palavra*, N> f;
    std::array<Par, N> inverter;
#pragma GCC unroll 4
    for (std::size_t i = 0; i < N; ++i) {
        f[i] = fixas[i].fatia + inicio;
        inverter[i] = Par{} + fixas[i].inverter;
    }
    for (std::size_t k = 0; k < paresPorBloco; ++k) {
        Par a = aceitos[k];
#pragma GCC unroll 4
        for (std::size_t i = 0; i < N; ++i)
            a &= ler(f[i], k) ^ inverter[i];
        aceitos[k] = a;
    }
}

// The fixed bits of a block, a group of slices to a pass. Whether any
// pool of the block is left.
bool aceitar(const Plano& p, std::size_t inicio, Bloco& aceitos)
{
    const FatiaFixa* f = p.fixas.data();
    const std::size_t n = p.fixas.size();
    // The pools there are, first: every search reads them.
    for (std::size_t k = 0; k < paresPorBloco; ++k)
        aceitos[k] = ler(f[0].fatia + inicio, k);
    std::size_t i = 1;
    for (; i + fixasPorPassada <= n; i += fixasPorPassada)
        aplicar<fixasPorPassada>(aceitos, f + i, inicio);
    switch (n - i) {
    case 3:
        aplicar<3>(aceitos, f + i, inicio);
        break;
    case 2:
        aplicar<2>(aceitos, f + i, inicio);
        break;
    case 1:
        aplicar<1>(aceitos, f + i, inicio);
        break;
    default:
        break;
    }
    Par algum = {};
    for (const Par& w : aceitos)
        algum |= w;
    return (algum[0] | algum[1]) != 0;
}

// The bits set in a block. The build targets every x86-64, and the oldest
// lack the instruction that counts them: this picks it at start where the
// processor has it.
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target_clones("popcnt", "default")))
#endif
std::size_t
contarBits(const Bloco& b)
{
    std::size_t n = 0;
    for (std::size_t w = 0; w < palavrasPorBloco; ++w)
        n += std::size_t(std::popcount(palavra(b, w)));
    return n;
}

constexpr int maisErros = 2 * maiorTolerancia;

// The pools of word w with fewer than n misses in all.
template <int TT, int TA>
Palavra comMenosDe(const Faltas<TT>& triplos, const Faltas<TA>& amarelos, std::size_t w, int n)
{
    Palavra m = 0;
    for (int t = 0; t < n && t <= TT; ++t)
        m |= triplos.aoMenos(w, t) & ~triplos.aoMenos(w, t + 1) & ~amarelos.aoMenos(w, n - t);
    return m;
}

// Every pool that fits, in the order of the slices.
class Todos final {
public:
    template <int TT, int TA>
    void receber(std::size_t inicio, const Bloco& restam, const Faltas<TT>& triplos, const Faltas<TA>& amarelos)
    {
        for (std::size_t w = 0; w < palavrasPorBloco; ++w)
            for (Palavra r = palavra(restam, w); r != 0; r &= r - 1) {
                const int k = std::countr_zero(r);
                const int erros = triplos.de(w, k) + amarelos.de(w, k);
                achados.push_back({std::uint32_t((inicio + w) * 64 + std::size_t(k)), erros});
            }
    }

    std::vector<Achado> achados;
};

// What a search lists, without keeping every pool that fits: for each
// number of misses, the first pools in the order of the slices, up to the
// limit; and how many fit in all. Once the pools with fewer misses fill the
// list, the pools with more are only counted.
class Selecao final {
public:
    explicit Selecao(std::size_t limite) : limite_(limite) { atualizarAlvo(); }

    template <int TT, int TA>
    void receber(std::size_t inicio, const Bloco& restam, const Faltas<TT>& triplos, const Faltas<TA>& amarelos)
    {
        cabem_ += contarBits(restam);
        if (alvo_ == 0)
            return;
        for (std::size_t w = 0; w < palavrasPorBloco; ++w) {
            Palavra r = palavra(restam, w);
            if (r == 0)
                continue;
            for (r &= comMenosDe(triplos, amarelos, w, alvo_); r != 0; r &= r - 1) {
                const int k = std::countr_zero(r);
                const int e = triplos.de(w, k) + amarelos.de(w, k);
                if (contagem_[std::size_t(e)]++ < limite_)
                    guardados_.push_back({std::uint32_t((inicio + w) * 64 + std::size_t(k)), e});
            }
        }
        atualizarAlvo();
    }

    // Fewest misses first, keeping the order of the slices within the same
    // number: a counting sort, stable and in one pass. Each number of misses
    // kept as many pools as were met with it, up to the limit; when one
    // number holds them all, they are in order already.
    Encontrados resultado() &&
    {
        std::array<std::size_t, maisErros + 2> inicio{};
        std::size_t numeros = 0;
        for (std::size_t n = 0; n <= maisErros; ++n) {
            inicio[n + 1] = inicio[n] + std::min(contagem_[n], limite_);
            numeros += contagem_[n] > 0;
        }
        if (numeros <= 1)
            return {std::move(guardados_), cabem_};
        Encontrados e{std::vector<Achado>(std::min(limite_, guardados_.size())), cabem_};
        for (const Achado& a : guardados_)
            if (std::size_t& lugar = inicio[std::size_t(a.erros)]; lugar++ < e.achados.size())
                e.achados[lugar - 1] = a;
        return e;
    }

private:
    // The fewest misses of a pool that the list no longer needs: those met
    // with as many misses or fewer fill it already. Pools met later with
    // fewer only push those out, so the list never needs them back.
    void atualizarAlvo()
    {
        std::size_t ate = 0;
        for (alvo_ = 0; alvo_ <= maisErros; ++alvo_)
            if ((ate += contagem_[std::size_t(alvo_)]) >= limite_)
                break;
    }

    std::size_t limite_;
    std::size_t cabem_ = 0;
    int alvo_ = 0;
    // The pools met so far with fewer misses than alvo_, by their misses,
    // and as many of each as the list might show.
    std::array<std::size_t, maisErros + 1> contagem_{};
    std::vector<Achado> guardados_;
};

// A block of 4,096 pools at a time: the fixed bits first, then, if any
// pool of the block is left, the tolerated misses.
template <int TT, int TA, class Coleta> void varrer(const Plano& p, std::size_t blocos, Coleta& coleta)
{
    Bloco aceitos;
    for (std::size_t inicio = 0; inicio < blocos * palavrasPorBloco; inicio += palavrasPorBloco) {
        if (!aceitar(p, inicio, aceitos))
            continue;
        Faltas<TT> triplos;
        Faltas<TA> amarelos;
        if constexpr (TT > 0) {
            triplos.somarFatias(p.triplos, inicio);
            for (std::size_t k = 0; k < paresPorBloco; ++k)
                aceitos[k] &= ~triplos.demais()[k];
        }
        if constexpr (TA > 0) {
            amarelos.somarFatias(p.amarelos, inicio);
            amarelos.somarJuntos(p.amarelosJuntos, inicio);
            for (std::size_t k = 0; k < paresPorBloco; ++k)
                aceitos[k] &= ~amarelos.demais()[k];
        }
        coleta.receber(inicio, aceitos, triplos, amarelos);
    }
}

template <class Coleta> using Varredura = void (*)(const Plano&, std::size_t, Coleta&);

template <class Coleta> constexpr auto varreduras = []<std::size_t... I>(std::index_sequence<I...>)
{
    return std::array<Varredura<Coleta>, sizeof...(I)>{
        &varrer<int(I / (maiorTolerancia + 1)), int(I % (maiorTolerancia + 1)), Coleta>...};
}
(std::make_index_sequence<std::size_t(maiorTolerancia + 1) * (maiorTolerancia + 1)>{});

template <class Coleta> void varrerCom(const Fatias& fatias, const Filtro& filtro, Coleta& coleta)
{
    if (filtro.impossivel)
        return;
    const Plano p = planejar(fatias, filtro);
    // Tolerances come from one digit each, 0 to 5.
    const auto tt = std::size_t(std::clamp(p.toleranciaTriplos, 0, maiorTolerancia));
    const auto ta = std::size_t(std::clamp(p.toleranciaAmarelos, 0, maiorTolerancia));
    varreduras<Coleta>[tt * (maiorTolerancia + 1) + ta](p, fatias.blocos(), coleta);
}

}  // namespace

std::vector<Achado> filtrar(const Fatias& fatias, const Filtro& filtro)
{
    Todos todos;
    varrerCom(fatias, filtro, todos);
    return std::move(todos.achados);
}

Encontrados selecionar(const Fatias& fatias, const Filtro& filtro, std::size_t limite)
{
    Selecao selecao(limite);
    varrerCom(fatias, filtro, selecao);
    return std::move(selecao).resultado();
}

}  // namespace servidor
