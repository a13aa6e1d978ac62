#include "server/busca/palpite.h"

#include <string>

namespace servidor {

namespace {

constexpr std::string_view fimDeGrupo = "CRLF";
constexpr std::size_t tamanhoMaximo = std::size_t(jogosPorConcurso) * (std::size_t(3) * 2 + fimDeGrupo.size());

Colunas colunaDaLetra(char c)
{
    return c == '1' ? coluna1 : c == 'X' ? colunaX : c == '2' ? coluna2 : 0;
}

Erro erroNaPosicao(const char* oque, std::size_t posicao)
{
    return Erro{std::string("mat: ") + oque + " na posição " + std::to_string(posicao + 1)};
}

}  // namespace

OuErro<Palpite> lerPalpite(std::string_view texto)
{
    if (texto.size() > tamanhoMaximo)
        return Erro{"mat: texto longo demais"};
    Palpite palpite{};
    std::size_t grupo = 0;
    Colunas usadas = 0;
    std::size_t i = 0;
    while (i < texto.size()) {
        if (texto.substr(i, fimDeGrupo.size()) == fimDeGrupo) {
            if (grupo == jogosPorConcurso)
                return Erro{"mat: mais de 14 grupos"};
            ++grupo;
            usadas = 0;
            i += fimDeGrupo.size();
            continue;
        }
        if (grupo == jogosPorConcurso)
            return Erro{"mat: texto depois do 14º grupo"};
        const Colunas coluna = colunaDaLetra(texto[i]);
        if (coluna == 0)
            return erroNaPosicao("coluna desconhecida", i);
        if (i + 1 >= texto.size())
            return erroNaPosicao("código incompleto", i);
        if (usadas & coluna)
            return erroNaPosicao("coluna repetida no grupo", i);
        LinhaPalpite& linha = palpite[grupo];
        switch (texto[i + 1]) {
        case ',':
            linha.secos |= coluna;
            break;
        case 'A':
            linha.peloMenos |= coluna;
            break;
        case 'R':
            linha.contra |= coluna;
            break;
        default:
            return erroNaPosicao("marca desconhecida", i + 1);
        }
        usadas |= coluna;
        i += 2;
    }
    if (grupo != jogosPorConcurso)
        return Erro{"mat: " + std::to_string(grupo) + (grupo == 1 ? " grupo" : " grupos") + " em vez de 14"};
    return palpite;
}

}  // namespace servidor
