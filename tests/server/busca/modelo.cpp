#include "tests/server/busca/modelo.h"

#include <iterator>

using namespace servidor;

namespace teste {

std::optional<int> errosDiretos(const Palpite& p, int tp, int ap, Mascara m)
{
    int triplos = 0, amarelos = 0;
    for (int j = 0; j < jogosPorConcurso; ++j) {
        const LinhaPalpite& l = p[std::size_t(j)];
        const Colunas jogadas = colunasDoJogo(m, j);
        if (l.secos == todasColunas)
            triplos += jogadas != todasColunas;
        else if (l.secos != 0 && jogadas != l.secos)
            return std::nullopt;
        if (l.contra & jogadas)
            return std::nullopt;
        amarelos += (jogadas & l.peloMenos) != l.peloMenos;
    }
    if (triplos > tp || amarelos > ap)
        return std::nullopt;
    return triplos + amarelos;
}

std::string palpiteSorteado(Aleatorio& sorte)
{
    static const char* const codigos[] = {"1,", "X,", "2,", "1,X,", "1,2,", "X,2,", "1,X,2,", "1A",     "XA",
                                          "2A", "1R", "XR", "2R",   "1AXA", "1,2R", "XR2R",   "1AX,2A", "1AXA2A"};
    std::string texto;
    for (int j = 0; j < jogosPorConcurso; ++j)
        texto += (sorte.chance(25) ? std::string(codigos[sorte.abaixoDe(std::size(codigos))]) : "") + "CRLF";
    return texto;
}

Mascara bolaoSorteado(Aleatorio& sorte)
{
    Mascara m = 0;
    for (int j = 0; j < jogosPorConcurso; ++j)
        m |= noJogo(Colunas(sorte.entre(1, 7)), j);
    return m;
}

}  // namespace teste
