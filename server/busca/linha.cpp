#include "server/busca/linha.h"

#include "server/base/formato.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <stdexcept>

namespace servidor {

namespace {

// Short texts kept in rooms of a fixed size and copied a whole room at a
// time, with no call and no loop; the writer then steps on by the text's
// length. What is copied past it is written over by what follows, or
// falls in the room kept free after the end.
template <std::size_t N> struct Fixo final {
    std::array<char, N> texto{};
    std::size_t tamanho = 0;
};

template <std::size_t N> Fixo<N> fixo(std::string_view t)
{
    if (t.size() > N)
        throw std::logic_error("linha: texto maior que o seu lugar: " + std::string(t));
    Fixo<N> x;
    std::copy(t.begin(), t.end(), x.texto.begin());
    x.tamanho = t.size();
    return x;
}

template <std::size_t N> char* copiar(char* p, const Fixo<N>& t)
{
    std::memcpy(p, t.texto.data(), N);
    return p + t.tamanho;
}

char* copiar(char* p, std::string_view t)
{
    std::memcpy(p, t.data(), t.size());
    return p + t.size();
}

// n bytes from `de`, which has room for N: in one fixed copy when they fit.
template <std::size_t N> char* copiarAte(char* p, const char* de, std::size_t n)
{
    if (n <= N)
        std::memcpy(p, de, N);
    else
        std::memcpy(p, de, n);
    return p + n;
}

// The largest fixed copy: the room kept free after what is written.
constexpr std::size_t folga = 64;

// The groups of a number written with thousands points: the first one, "0"
// to "999", and every other, ".000" to ".999".
const std::array<Fixo<4>, 1000> primeiroGrupo = [] {
    std::array<Fixo<4>, 1000> v{};
    for (std::size_t n = 0; n < v.size(); ++n)
        v[n] = fixo<4>(std::to_string(n));
    return v;
}();

const std::array<std::array<char, 4>, 1000> grupoComPonto = [] {
    std::array<std::array<char, 4>, 1000> v{};
    for (std::size_t n = 0; n < v.size(); ++n)
        v[n] = {'.', char('0' + n / 100), char('0' + n / 10 % 10), char('0' + n % 10)};
    return v;
}();

char* escreverMilhares(char* p, std::uint64_t n)
{
    if (n < 1000)
        return copiar(p, primeiroGrupo[n]);
    std::array<unsigned, 7> grupos{};  // the lowest first; 20 digits at most
    std::size_t k = 0;
    for (; n >= 1000; n /= 1000)
        grupos[k++] = unsigned(n % 1000);
    p = copiar(p, primeiroGrupo[n]);
    while (k > 0) {
        std::memcpy(p, grupoComPonto[grupos[--k]].data(), 4);
        p += 4;
    }
    return p;
}

// The magnitude of n, whole even for the most negative number.
std::uint64_t absoluto(std::int64_t n)
{
    return n < 0 ? 0 - std::uint64_t(n) : std::uint64_t(n);
}

char* escreverMilhares(char* p, std::int64_t n)
{
    if (n < 0)
        *p++ = '-';
    return escreverMilhares(p, absoluto(n));
}

char* escreverReais(char* p, std::int64_t centavos)
{
    if (centavos < 0)
        *p++ = '-';
    p = copiar(p, std::string_view("R$ "));
    p = escreverMilhares(p, absoluto(centavos) / 100);
    // The centavos: the last two digits of a group.
    p[0] = ',';
    std::memcpy(p + 1, grupoComPonto[absoluto(centavos) % 100].data() + 2, 2);
    return p + 3;
}

char* escreverContagem(char* p, std::int64_t n, std::string_view singular, std::string_view plural)
{
    p = escreverMilhares(p, n);
    *p++ = ' ';
    return copiar(p, n == 1 ? singular : plural);
}

// "<T> triplos, <D> duplos | " for every count a pool can have, by T * 15 + D.
constexpr int contagensPorLinha = jogosPorConcurso + 1;
constexpr std::size_t contagensPossiveis = std::size_t(contagensPorLinha) * contagensPorLinha;
const std::array<Fixo<32>, contagensPossiveis> triplosEDuplos = [] {
    std::array<Fixo<32>, contagensPossiveis> v{};
    for (int t = 0; t < contagensPorLinha; ++t)
        for (int d = 0; d < contagensPorLinha; ++d)
            v[std::size_t(t) * contagensPorLinha + std::size_t(d)] = fixo<32>(contagem(t, "triplo", "triplos") + ", "
                                                                              + contagem(d, "duplo", "duplos") + " | ");
    return v;
}();

// The shares left as most pools have them, "<N> cotas à venda" from 1 to
// 999, and the misses a search tolerates, " | <N> erros" from 1 to 10.
constexpr int cotasEmTabela = 1000;
const std::array<Fixo<32>, cotasEmTabela> cotasAVenda = [] {
    std::array<Fixo<32>, cotasEmTabela> v{};
    for (int n = 1; n < cotasEmTabela; ++n)
        v[std::size_t(n)] = fixo<32>(contagem(n, "cota", "cotas") + " à venda");
    return v;
}();

constexpr int errosEmTabela = 11;
const std::array<Fixo<16>, errosEmTabela> errosDaLinha = [] {
    std::array<Fixo<16>, errosEmTabela> v{};
    for (int n = 1; n < errosEmTabela; ++n)
        v[std::size_t(n)] = fixo<16>(" | " + contagem(n, "erro", "erros"));
    return v;
}();

// What a line takes besides its shop's texts, never more than this: 24 for
// the triples and doubles, 30 for the largest price with its sign, 10 for
// " a cota | ", 29 for the shares, 23 for the misses, 10 for " | bolão ",
// 20 for the number and 2 for the line's end.
constexpr std::size_t maiorFigura = 160;

char* escreverLinha(char* p, const TextosDasLotericas& textos, const Bolao& b, std::size_t contagens, int erros)
{
    const TextosDasLotericas::Lugar& l = textos.lugares[b.loterica];
    const char* daLoterica = textos.texto.data() + l.inicio;
    p = copiarAte<folga>(p, daLoterica, l.antes);
    p = copiar(p, triplosEDuplos[contagens]);
    p = escreverReais(p, b.precoCota);
    p = copiar(p, std::string_view(" a cota | "));
    if (b.cotasDisponiveis == 0) {
        p = copiar(p, std::string_view("esgotado"));
    } else if (b.cotasDisponiveis > 0 && b.cotasDisponiveis < cotasEmTabela) {
        p = copiar(p, cotasAVenda[std::size_t(b.cotasDisponiveis)]);
    } else {
        p = escreverContagem(p, b.cotasDisponiveis, "cota", "cotas");
        p = copiar(p, std::string_view(" à venda"));
    }
    if (erros > 0 && erros < errosEmTabela) {
        p = copiar(p, errosDaLinha[std::size_t(erros)]);
    } else if (erros > 0) {
        p = copiar(p, std::string_view(" | "));
        p = escreverContagem(p, erros, "erro", "erros");
    }
    p = copiar(p, std::string_view(" | bolão "));
    p = std::to_chars(p, p + 24, b.id).ptr;
    p = copiarAte<16>(p, daLoterica + l.antes, l.depois);
    return copiar(p, crlf);
}

// Every line, into a room that each thread keeps for its next answer and
// grows as it needs. The popcount instruction, where the processor has it,
// counts a line's triples and doubles; the build targets every x86-64.
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target_clones("popcnt", "default")))
#endif
std::size_t
escreverLinhas(const Acervo& a, std::span<const Achado> achados, std::vector<char>& rascunho, std::size_t usado)
{
    for (const Achado& achado : achados) {
        const Bolao& b = a.boloes[achado.bolao];
        const TextosDasLotericas::Lugar& l = a.textosDasLotericas.lugares[b.loterica];
        const std::size_t maior = l.antes + l.depois + maiorFigura + folga;
        if (rascunho.size() - usado < maior)
            rascunho.resize(std::max(2 * rascunho.size(), usado + maior));
        const Mascara m = a.mascaras[achado.bolao];
        const auto contagens = std::size_t(std::popcount(linhasComTres(m))) * contagensPorLinha
                               + std::size_t(std::popcount(linhasComDuas(m)));
        usado = std::size_t(escreverLinha(rascunho.data() + usado, a.textosDasLotericas, b, contagens, achado.erros)
                            - rascunho.data());
    }
    return usado;
}

// A thread's room is kept between answers up to this size; a larger one,
// for shops with very long names, goes with the answer that needed it.
constexpr std::size_t maiorRascunhoGuardado = std::size_t(1) << 20;

}  // namespace

TextosDasLotericas textosDasLotericas(const std::vector<Loterica>& lotericas)
{
    TextosDasLotericas t;
    t.lugares.reserve(lotericas.size());
    std::string texto;
    for (const Loterica& l : lotericas) {
        const std::string antes = l.nome + " - " + l.cidade + "/" + l.uf + " | ";
        const std::string depois = ";" + l.codigo;
        t.lugares.push_back({texto.size(), std::uint32_t(antes.size()), std::uint32_t(depois.size())});
        texto += antes + depois;
    }
    t.texto.assign(texto.begin(), texto.end());
    t.texto.resize(t.texto.size() + folga);
    return t;
}

std::string linhasDeResultado(const Acervo& a, std::span<const Achado> achados, std::string_view primeira)
{
    thread_local std::vector<char> rascunho;
    std::size_t usado = 0;
    if (!primeira.empty()) {
        rascunho.resize(std::max(rascunho.size(), primeira.size() + crlf.size()));
        usado = std::size_t(copiar(copiar(rascunho.data(), primeira), crlf) - rascunho.data());
    }
    usado = escreverLinhas(a, achados, rascunho, usado);
    std::string texto(rascunho.data(), usado);
    if (rascunho.size() > maiorRascunhoGuardado)
        rascunho = {};
    return texto;
}

}  // namespace servidor
