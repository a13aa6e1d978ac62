#include "board/marcacao.h"

#include <array>

namespace {

constexpr std::array colunas{Coluna::Um, Coluna::X, Coluna::Dois};

// Reads compare the colour at the moment of reading, so a rule that paints
// one cell and then reads another sees the board as it is by then.
bool eh(const Tabuleiro& tabuleiro, int linha, Coluna coluna, Cor corDaMarca)
{
    return tabuleiro.cor(linha, coluna) == corDaMarca;
}

void regraSeco(Tabuleiro& tabuleiro, int linha, Coluna coluna, Cor secos)
{
    if (eh(tabuleiro, linha, coluna, secos)) {
        tabuleiro.pintar(linha, coluna, corBranca);
        return;
    }
    tabuleiro.pintar(linha, coluna, secos);
    for (Coluna outra : colunas) {
        if (outra != coluna && !eh(tabuleiro, linha, outra, secos))
            tabuleiro.pintar(linha, outra, corBranca);
    }
}

// Contra and PeloMenos marks stand alone in their row; only the colour differs.
void regraExclusiva(Tabuleiro& tabuleiro, int linha, Coluna coluna, Cor corDaMarca)
{
    if (eh(tabuleiro, linha, coluna, corDaMarca)) {
        tabuleiro.pintar(linha, coluna, corBranca);
        return;
    }
    tabuleiro.pintar(linha, coluna, corDaMarca);
    for (Coluna outra : colunas) {
        if (outra != coluna)
            tabuleiro.pintar(linha, outra, corBranca);
    }
}

}  // namespace

void soltarBotao(Tabuleiro& tabuleiro, int linha, Coluna coluna, Botao botao, bool check2, const CoresMarcas& cores)
{
    switch (botao) {
    case Botao::Esquerdo:
        regraSeco(tabuleiro, linha, coluna, cores.secos);
        return;
    case Botao::Meio:
        regraExclusiva(tabuleiro, linha, coluna, cores.contra);
        return;
    case Botao::Direito:
        regraExclusiva(tabuleiro, linha, coluna, check2 ? cores.contra : cores.peloMenos);
        return;
    }
    // Any other button never reaches the marking rules.
}

void duploCliqueNome(Tabuleiro& tabuleiro, int linha, const CoresMarcas& cores)
{
    const Cor nova = eh(tabuleiro, linha, Coluna::Um, cores.secos) ? corBranca : cores.secos;
    for (Coluna coluna : colunas)
        tabuleiro.pintar(linha, coluna, nova);
}

void repintarMarcas(Tabuleiro& tabuleiro, const CoresMarcas& antigas, const CoresMarcas& novas)
{
    for (Coluna coluna : colunas) {
        for (int linha = 0; linha < linhasTabuleiro; ++linha) {
            const Cor atual = tabuleiro.cor(linha, coluna);
            if (atual == antigas.secos)
                tabuleiro.pintar(linha, coluna, novas.secos);
            else if (atual == antigas.peloMenos)
                tabuleiro.pintar(linha, coluna, novas.peloMenos);
            else if (atual == antigas.contra)
                tabuleiro.pintar(linha, coluna, novas.contra);
        }
    }
}
