#include "server/busca/mascara.h"

#include <bit>

namespace servidor {

bool mascaraValida(Mascara m)
{
    return (m & ~bitsDasLinhas) == 0 && linhasComAlgum(m) == baseDasLinhas();
}

Mascara comTriplos(Mascara m)
{
    m &= bitsDasLinhas;
    Mascara sinais = 0;
    for (int j = 0; j < jogosPorConcurso; ++j)
        if (colunasDoJogo(m, j) == todasColunas)
            sinais |= Mascara{1} << (inicioDosTriplos + j);
    return m | sinais;
}

int contarDuplos(Mascara m)
{
    return std::popcount(linhasComDuas(m));
}

int contarTriplos(Mascara m)
{
    return std::popcount(linhasComTres(m));
}

std::optional<Colunas> lerColunas(std::string_view texto)
{
    if (texto.empty() || texto.size() > 3)
        return std::nullopt;
    Colunas c = 0;
    for (const char letra : texto) {
        const Colunas uma = letra == '1'                     ? coluna1
                            : (letra == 'X' || letra == 'x') ? colunaX
                            : letra == '2'                   ? coluna2
                                                             : 0;
        if (uma == 0 || (c & uma))
            return std::nullopt;
        c |= uma;
    }
    return c;
}

std::string textoColunas(Colunas c)
{
    std::string t;
    if (c & coluna1)
        t += '1';
    if (c & colunaX)
        t += 'X';
    if (c & coluna2)
        t += '2';
    return t;
}

std::optional<Mascara> mascaraDeTextos(std::span<const std::string> textos)
{
    if (textos.size() != std::size_t(jogosPorConcurso))
        return std::nullopt;
    Mascara m = 0;
    for (int j = 0; j < jogosPorConcurso; ++j) {
        const auto c = lerColunas(textos[std::size_t(j)]);
        if (!c)
            return std::nullopt;
        m |= noJogo(*c, j);
    }
    return m;
}

}  // namespace servidor
