#include "server/busca.h"

#include "server/dobrar.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

namespace servidor {

namespace {

constexpr int maiorTolerancia = 5;

// Nothing tolerated: one mask comparison per pool, a branch that is
// rarely taken.
void varrerExato(std::span<const Mascara> ms, const Filtro& f, std::vector<Achado>& achados)
{
    const Mascara relevantes = f.relevantes, exigidos = f.exigidos;
    const auto n = std::uint32_t(ms.size());
    for (std::uint32_t i = 0; i < n; ++i)
        if ((ms[i] & relevantes) == exigidos)
            achados.push_back({i, 0});
}

// "At most T misses" as clearing the lowest missed bit T times and finding
// nothing left: cheaper than counting, and one branch per pool. One yellow
// per row, so a missed bit is a missed row.
template <int T, int A>
void varrerTolerante(std::span<const Mascara> ms, const Filtro& f, std::vector<Achado>& achados)
{
    const Mascara relevantes = f.relevantes, exigidos = f.exigidos, triplos = f.triplos, amarelos = f.amarelos;
    const auto n = std::uint32_t(ms.size());
    for (std::uint32_t i = 0; i < n; ++i) {
        const Mascara m = ms[i];
        Mascara t = ~m & triplos;
        Mascara a = ~m & amarelos;
        for (int k = 0; k < T; ++k)
            t &= t - 1;
        for (int k = 0; k < A; ++k)
            a &= a - 1;
        if ((((m & relevantes) ^ exigidos) | t | a) == 0)
            achados.push_back({i, std::popcount(~m & triplos) + std::popcount(~m & amarelos)});
    }
}

void varrerGeral(std::span<const Mascara> ms, const Filtro& f, std::vector<Achado>& achados)
{
    const auto n = std::uint32_t(ms.size());
    for (std::uint32_t i = 0; i < n; ++i)
        if (const int erros = errosDe(f, ms[i]); erros != semAcordo)
            achados.push_back({i, erros});
}

using Varredura = void (*)(std::span<const Mascara>, const Filtro&, std::vector<Achado>&);

constexpr auto varredurasTolerantes = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<Varredura, sizeof...(I)>{
        &varrerTolerante<int(I / (maiorTolerancia + 1)), int(I % (maiorTolerancia + 1))>...};
}(std::make_index_sequence<(maiorTolerancia + 1) * (maiorTolerancia + 1)>{});

// A tolerance at least as large as the rows it covers never refuses.
int toleranciaEfetiva(Mascara& linhas, int tolerancia)
{
    if (tolerancia >= std::popcount(linhas)) {
        linhas = 0;
        return 0;
    }
    return tolerancia;
}

struct Chave final {
    int erros;
    std::int64_t preco;
    std::uint32_t bolao;
    auto operator<=>(const Chave&) const = default;
};

}  // namespace

std::vector<Achado> filtrar(std::span<const Mascara> mascaras, const Filtro& filtro)
{
    std::vector<Achado> achados;
    if (filtro.impossivel)
        return achados;
    Filtro f = filtro;
    const Mascara triplos = f.triplos, amarelos = f.amarelos;
    f.toleranciaTriplos = toleranciaEfetiva(f.triplos, f.toleranciaTriplos);
    f.toleranciaAmarelos = toleranciaEfetiva(f.amarelos, f.toleranciaAmarelos);
    if (f.triplos == 0 && f.amarelos == 0) {
        varrerExato(mascaras, f, achados);
    } else if (f.amarelosNaMesmaLinha || f.toleranciaTriplos > maiorTolerancia
               || f.toleranciaAmarelos > maiorTolerancia) {
        varrerGeral(mascaras, filtro, achados);
        return achados;
    } else {
        varredurasTolerantes[std::size_t(f.toleranciaTriplos * (maiorTolerancia + 1) + f.toleranciaAmarelos)](
            mascaras, f, achados);
    }
    // Misses that a tolerance waved through are still misses for the order.
    if (f.triplos != triplos || f.amarelos != amarelos)
        for (Achado& a : achados)
            a.erros = errosDe(filtro, mascaras[a.bolao]);
    return achados;
}

void ordenar(std::vector<Achado>& achados, std::span<const Bolao> boloes, std::size_t limite)
{
    // The keys side by side: comparing through boloes would miss the cache.
    std::vector<Chave> chaves;
    chaves.reserve(achados.size());
    for (const Achado& a : achados)
        chaves.push_back({a.erros, boloes[a.bolao].precoCota, a.bolao});
    const std::size_t n = std::min(limite, chaves.size());
    std::partial_sort(chaves.begin(), chaves.begin() + std::ptrdiff_t(n), chaves.end());
    achados.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        achados[i] = {chaves[i].bolao, chaves[i].erros};
}

std::vector<Achado> buscarBoloes(const Acervo& acervo, const Filtro& filtro, std::size_t limite)
{
    std::vector<Achado> achados = filtrar(acervo.mascaras, filtro);
    ordenar(achados, acervo.boloes, limite);
    return achados;
}

std::vector<Achado> buscarPorLoterica(const Acervo& acervo, std::string_view texto, std::size_t limite)
{
    const std::string procurado = dobrar(texto);
    std::vector<Achado> achados;
    for (std::uint32_t i = 0; i < acervo.lotericas.size() && achados.size() < limite; ++i) {
        const bool serve = acervo.lotericas[i].codigo == texto
            || acervo.nomesDobrados[i].find(procurado) != std::string::npos
            || acervo.cidadesDobradas[i].find(procurado) != std::string::npos;
        if (!serve)
            continue;
        std::vector<Achado> daLoterica;
        for (const std::uint32_t b : acervo.boloesDaLoterica[i])
            daLoterica.push_back({b, 0});
        ordenar(daLoterica, acervo.boloes, limite - achados.size());
        achados.insert(achados.end(), daLoterica.begin(), daLoterica.end());
    }
    return achados;
}

}  // namespace servidor
