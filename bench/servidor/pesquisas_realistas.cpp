// Distinct pool searches as players make them, for the answer benchmark's
// mix: read the contest answer on standard input, write one request target
// a line.
//
//   pesquisas_realistas [quantas] [semente] < concurso
//
// A player marks a few rows and leaves the rest open, and leans on the
// public's shares: a seco most often on the favourite, a double on the two
// likeliest columns, a triple where a match looks open, a yellow on the
// favourite, a red on the outsider; tolerances now and then. Searches that
// repeat are drawn again, so that every target asks something else.

#include "server/base/aleatorio.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using servidor::Aleatorio;

namespace {

constexpr int jogos = 14;

// The public's share of the three columns of each match, from the contest answer.
std::vector<std::array<int, 3>> lerPercentuais(const std::string& texto)
{
    std::vector<std::array<int, 3>> v;
    std::size_t i = 0;
    while (v.size() < jogos) {
        std::array<std::string, 5> linhas;
        for (std::string& l : linhas) {
            const std::size_t fim = texto.find("\r\n", i);
            if (fim == std::string::npos)
                return {};
            l = texto.substr(i, fim - i);
            i = fim + 2;
        }
        v.push_back({std::atoi(linhas[1].c_str()), std::atoi(linhas[2].c_str()), std::atoi(linhas[4].c_str())});
        i += 2;  // the blank line between blocks
    }
    return v;
}

constexpr const char* letras[] = {"1", "X", "2"};

// The columns of a match from the likeliest to the least likely.
std::array<int, 3> porChance(const std::array<int, 3>& pct)
{
    std::array<int, 3> c{0, 1, 2};
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b)
            if (pct[std::size_t(c[std::size_t(b)])] > pct[std::size_t(c[std::size_t(a)])])
                std::swap(c[std::size_t(a)], c[std::size_t(b)]);
    return c;
}

// One row's group of the pick text: the codes in the order 1, X, 2, then "CRLF".
std::string grupo(Aleatorio& sorte, const std::array<int, 3>& pct)
{
    std::array<char, 3> marca{0, 0, 0};
    const auto ordem = porChance(pct);
    const std::size_t favorito = std::size_t(ordem[0]);
    switch (sorte.ponderado(std::array{45, 12, 6, 8, 4})) {
    case 0:
        marca[sorte.ponderado(pct)] = ',';
        break;  // a seco, likelier on the favourite
    case 1:
        marca[favorito] = marca[std::size_t(ordem[1])] = ',';
        break;
    case 2:
        marca = {',', ',', ','};
        break;
    case 3:
        marca[favorito] = 'A';
        break;
    default:
        marca[std::size_t(ordem[2])] = 'R';
        break;
    }
    std::string g;
    for (std::size_t c = 0; c < 3; ++c)
        if (marca[c])
            g.append(letras[c]).append(1, marca[c]);
    return g + "CRLF";
}

}  // namespace

int main(int argc, char** argv)
{
    const int quantas = argc > 1 ? std::atoi(argv[1]) : 1000;
    Aleatorio sorte(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20240607);
    const std::string texto(std::istreambuf_iterator<char>(std::cin), {});
    const auto pct = lerPercentuais(texto);
    if (pct.size() != jogos) {
        std::cerr << "pesquisas_realistas: a entrada não é a resposta de um concurso\n";
        return 1;
    }
    std::set<std::string> vistas;
    while (int(vistas.size()) < quantas) {
        // Two to seven rows marked, any of the 14.
        std::array<bool, jogos> marcado{};
        for (int k = sorte.entre(2, 7); k > 0;) {
            const std::size_t j = sorte.abaixoDe(jogos);
            if (!marcado[j])
                marcado[j] = true, --k;
        }
        std::string mat;
        for (std::size_t j = 0; j < jogos; ++j)
            mat += marcado[j] ? grupo(sorte, pct[j]) : "CRLF";
        const int tp = int(sorte.ponderado(std::array{70, 20, 10}));
        const int ap = int(sorte.ponderado(std::array{70, 20, 10}));
        const std::string chave = std::to_string(tp) + "-" + std::to_string(ap) + "-" + mat;
        if (!vistas.insert(chave).second)
            continue;
        std::printf("/loteca.php?PesquisarJogos=h1=&h2=&versao=%%202.3&phone=C&tp=%d&ap=%d&mat=%s&user=%d"
                    "&timer=45296,5\n",
                    tp, ap, mat.c_str(), -int(sorte.abaixoDe(2'000'000'000)));
    }
    return 0;
}
