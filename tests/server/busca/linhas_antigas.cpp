#include "tests/server/busca/linhas_antigas.h"

#include "server/base/formato.h"

#include <charconv>

namespace teste {

using namespace servidor;

namespace {

void anexarLinhaDeResultado(std::string& t, const Acervo& a, const Achado& achado)
{
    const Bolao& b = a.boloes[achado.bolao];
    const Mascara m = a.mascaras[achado.bolao];
    const Loterica& l = a.lotericas[b.loterica];
    t.append(l.nome).append(" - ").append(l.cidade).append(1, '/').append(l.uf).append(" | ");
    // Row by row, as a player counts them.
    int triplos = 0, duplos = 0;
    for (int j = 0; j < jogosPorConcurso; ++j) {
        const Colunas c = colunasDoJogo(m, j);
        triplos += c == todasColunas;
        duplos += c == (coluna1 | colunaX) || c == (coluna1 | coluna2) || c == (colunaX | coluna2);
    }
    anexarContagem(t, triplos, "triplo", "triplos");
    t += ", ";
    anexarContagem(t, duplos, "duplo", "duplos");
    t += " | ";
    anexarReais(t, b.precoCota);
    t += " a cota | ";
    if (b.cotasDisponiveis == 0) {
        t += "esgotado";
    } else {
        anexarContagem(t, b.cotasDisponiveis, "cota", "cotas");
        t += " à venda";
    }
    if (achado.erros > 0) {
        t += " | ";
        anexarContagem(t, achado.erros, "erro", "erros");
    }
    char numero[24];
    const char* fim = std::to_chars(numero, numero + sizeof numero, b.id).ptr;
    t.append(" | bolão ").append(numero, std::size_t(fim - numero)).append(1, ';').append(l.codigo);
}

}  // namespace

std::string linhasAntigas(const Acervo& a, std::span<const Achado> achados)
{
    std::string texto;
    for (const Achado& achado : achados) {
        anexarLinhaDeResultado(texto, a, achado);
        texto += crlf;
    }
    return texto;
}

}  // namespace teste
