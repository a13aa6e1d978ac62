#include "board/marcacao.h"

#include "tests/board/ajuda_tabuleiro.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using enum Marca;

constexpr int linhaTeste = 6;

// Marks on the rows either side, which no rule on linhaTeste may touch.
constexpr LinhaMarcas vizinhaAcima{Seco, PeloMenos, Contra};
constexpr LinhaMarcas vizinhaAbaixo{Contra, Seco, Seco};

void esperarLinha(const Tabuleiro& tabuleiro, int linha, const LinhaMarcas& marcas, const CoresMarcas& cores)
{
    for (std::size_t c = 0; c < 3; ++c)
        EXPECT_EQ(tabuleiro.cor(linha, colunasTabuleiro[c]), corDe(marcas[c], cores))
            << "linha " << linha << ", coluna " << c;
}

struct Transicao {
    Botao botao;
    bool check2;
    Marca clicada;
    std::array<Marca, 2> outras;  // the other two cells, left to right
    Marca clicadaDepois;
    std::array<Marca, 2> outrasDepois;
};

// Each case runs on each of the three columns; "outras" are the remaining two in column order.
constexpr Transicao transicoes[] = {
    // left: the Seco rule, whatever Check2 says
    {Botao::Esquerdo, false, Seco, {PeloMenos, Contra}, Nenhuma, {PeloMenos, Contra}},
    {Botao::Esquerdo, false, Seco, {Seco, Seco}, Nenhuma, {Seco, Seco}},
    {Botao::Esquerdo, false, Nenhuma, {Seco, PeloMenos}, Seco, {Seco, Nenhuma}},
    {Botao::Esquerdo, false, PeloMenos, {Contra, Nenhuma}, Seco, {Nenhuma, Nenhuma}},
    {Botao::Esquerdo, false, Contra, {Seco, Seco}, Seco, {Seco, Seco}},
    {Botao::Esquerdo, true, Seco, {Nenhuma, Contra}, Nenhuma, {Nenhuma, Contra}},
    {Botao::Esquerdo, true, Nenhuma, {Contra, Seco}, Seco, {Nenhuma, Seco}},
    {Botao::Esquerdo, true, Contra, {PeloMenos, Nenhuma}, Seco, {Nenhuma, Nenhuma}},
    // middle: the Contra rule, whatever Check2 says
    {Botao::Meio, false, Contra, {Seco, PeloMenos}, Nenhuma, {Seco, PeloMenos}},
    {Botao::Meio, false, Nenhuma, {Seco, Seco}, Contra, {Nenhuma, Nenhuma}},
    {Botao::Meio, false, Seco, {PeloMenos, Contra}, Contra, {Nenhuma, Nenhuma}},
    {Botao::Meio, false, PeloMenos, {Contra, Nenhuma}, Contra, {Nenhuma, Nenhuma}},
    {Botao::Meio, true, Contra, {Seco, Nenhuma}, Nenhuma, {Seco, Nenhuma}},
    {Botao::Meio, true, PeloMenos, {Seco, Seco}, Contra, {Nenhuma, Nenhuma}},
    // right with Check2: the Contra rule
    {Botao::Direito, true, Contra, {Seco, PeloMenos}, Nenhuma, {Seco, PeloMenos}},
    {Botao::Direito, true, Nenhuma, {Seco, Seco}, Contra, {Nenhuma, Nenhuma}},
    {Botao::Direito, true, Seco, {Seco, Nenhuma}, Contra, {Nenhuma, Nenhuma}},
    {Botao::Direito, true, PeloMenos, {Contra, Seco}, Contra, {Nenhuma, Nenhuma}},
    // right without Check2: the PeloMenos rule
    {Botao::Direito, false, PeloMenos, {Seco, Contra}, Nenhuma, {Seco, Contra}},
    {Botao::Direito, false, Nenhuma, {Seco, Seco}, PeloMenos, {Nenhuma, Nenhuma}},
    {Botao::Direito, false, Seco, {Seco, Seco}, PeloMenos, {Nenhuma, Nenhuma}},
    {Botao::Direito, false, Contra, {PeloMenos, Nenhuma}, PeloMenos, {Nenhuma, Nenhuma}},
};

LinhaMarcas montarLinha(std::size_t clicada, Marca marcaClicada, const std::array<Marca, 2>& outras)
{
    LinhaMarcas linha{};
    std::size_t proxima = 0;
    for (std::size_t c = 0; c < 3; ++c)
        linha[c] = c == clicada ? marcaClicada : outras[proxima++];
    return linha;
}

TEST(Marcacao, TabelaDeTransicoes)
{
    for (const Transicao& t : transicoes) {
        for (std::size_t c = 0; c < 3; ++c) {
            SCOPED_TRACE("botao " + std::to_string(static_cast<int>(t.botao)) + " check2 " + std::to_string(t.check2)
                         + " antes " + std::to_string(static_cast<int>(t.clicada)) + " coluna " + std::to_string(c));
            Tabuleiro tabuleiro;
            pintarLinha(tabuleiro, linhaTeste - 1, vizinhaAcima, coresPadrao);
            pintarLinha(tabuleiro, linhaTeste, montarLinha(c, t.clicada, t.outras), coresPadrao);
            pintarLinha(tabuleiro, linhaTeste + 1, vizinhaAbaixo, coresPadrao);

            soltarBotao(tabuleiro, linhaTeste, colunasTabuleiro[c], t.botao, t.check2, coresPadrao);

            esperarLinha(tabuleiro, linhaTeste, montarLinha(c, t.clicadaDepois, t.outrasDepois), coresPadrao);
            esperarLinha(tabuleiro, linhaTeste - 1, vizinhaAcima, coresPadrao);
            esperarLinha(tabuleiro, linhaTeste + 1, vizinhaAbaixo, coresPadrao);
        }
    }
}

// One step of a sequence, and the row it must leave.
struct Passo {
    bool duploClique;  // on a team name; otherwise a release on the column
    Coluna coluna;
    Botao botao;
    bool check2;
    LinhaMarcas depois;
};
Passo soltar(Coluna coluna, Botao botao, LinhaMarcas depois, bool check2 = false)
{
    return {false, coluna, botao, check2, depois};
}
Passo duplo(LinhaMarcas depois)
{
    return {true, Coluna::Um, Botao::Esquerdo, false, depois};
}

struct Sequencia {
    const char* nome;
    CoresMarcas cores;
    LinhaMarcas inicio;
    std::vector<Passo> passos;
};

constexpr CoresMarcas secosIgualContra{0x000000FF, 0x0000FFFF, 0x000000FF};
constexpr CoresMarcas secosBranco{corBranca, 0x0000FFFF, 0x000000FF};

const Sequencia sequencias[] = {
    {"tres esquerdos fazem triplo, esquerdo no X o desfaz",
     coresPadrao,
     {Nenhuma, Nenhuma, Nenhuma},
     {soltar(Coluna::Um, Botao::Esquerdo, {Seco, Nenhuma, Nenhuma}),
      soltar(Coluna::X, Botao::Esquerdo, {Seco, Seco, Nenhuma}),
      soltar(Coluna::Dois, Botao::Esquerdo, {Seco, Seco, Seco}),
      soltar(Coluna::X, Botao::Esquerdo, {Seco, Nenhuma, Seco})}},
    {"par de esquerdos em celula vazia",
     coresPadrao,
     {Seco, Nenhuma, PeloMenos},
     {soltar(Coluna::X, Botao::Esquerdo, {Seco, Seco, Nenhuma}),
      soltar(Coluna::X, Botao::Esquerdo, {Seco, Nenhuma, Nenhuma})}},
    {"par de esquerdos em celula seca",
     coresPadrao,
     {Seco, Seco, Nenhuma},
     {soltar(Coluna::Um, Botao::Esquerdo, {Nenhuma, Seco, Nenhuma}),
      soltar(Coluna::Um, Botao::Esquerdo, {Seco, Seco, Nenhuma})}},
    {"par de direitos em celula de outro tipo",
     coresPadrao,
     {Nenhuma, Seco, Seco},
     {soltar(Coluna::Um, Botao::Direito, {PeloMenos, Nenhuma, Nenhuma}),
      soltar(Coluna::Um, Botao::Direito, {Nenhuma, Nenhuma, Nenhuma})}},
    {"par de meios em celula contra",
     coresPadrao,
     {Nenhuma, Contra, Nenhuma},
     {soltar(Coluna::X, Botao::Meio, {Nenhuma, Nenhuma, Nenhuma}),
      soltar(Coluna::X, Botao::Meio, {Nenhuma, Contra, Nenhuma})}},
    {"par de direitos com check2 em celula pelo menos",
     coresPadrao,
     {PeloMenos, Nenhuma, Nenhuma},
     {soltar(Coluna::Um, Botao::Direito, {Contra, Nenhuma, Nenhuma}, true),
      soltar(Coluna::Um, Botao::Direito, {Nenhuma, Nenhuma, Nenhuma}, true)}},
    {"direito no X de um triplo",
     coresPadrao,
     {Seco, Seco, Seco},
     {soltar(Coluna::X, Botao::Direito, {Nenhuma, PeloMenos, Nenhuma})}},
    {"esquerdo na coluna 2 com pelo menos na 1",
     coresPadrao,
     {PeloMenos, Nenhuma, Nenhuma},
     {soltar(Coluna::Dois, Botao::Esquerdo, {Nenhuma, Nenhuma, Seco})}},
    {"meio desmarca contra",
     coresPadrao,
     {Nenhuma, Nenhuma, Contra},
     {soltar(Coluna::Dois, Botao::Meio, {Nenhuma, Nenhuma, Nenhuma})}},
    {"meio troca pelo menos por contra",
     coresPadrao,
     {Nenhuma, PeloMenos, Nenhuma},
     {soltar(Coluna::X, Botao::Meio, {Nenhuma, Contra, Nenhuma})}},
    {"direito com check2 marca e desmarca contra",
     coresPadrao,
     {Nenhuma, Nenhuma, Nenhuma},
     {soltar(Coluna::Dois, Botao::Direito, {Nenhuma, Nenhuma, Contra}, true),
      soltar(Coluna::Dois, Botao::Direito, {Nenhuma, Nenhuma, Nenhuma}, true)}},
    {"duplo clique com 1 vazia e 2 contra",
     coresPadrao,
     {Nenhuma, Nenhuma, Contra},
     {duplo({Seco, Seco, Seco}), duplo({Nenhuma, Nenhuma, Nenhuma})}},
    {"duplo clique com 1 vazia e X e 2 secos", coresPadrao, {Nenhuma, Seco, Seco}, {duplo({Seco, Seco, Seco})}},
    {"duplo clique com 1 e X secos", coresPadrao, {Seco, Seco, Nenhuma}, {duplo({Nenhuma, Nenhuma, Nenhuma})}},
    {"duplo clique com 1 seca e o resto de outros tipos",
     coresPadrao,
     {Seco, PeloMenos, Contra},
     {duplo({Nenhuma, Nenhuma, Nenhuma})}},
    // Contra and Seco look alike here, so the expected rows are read as colours.
    {"secos igual a contra: esquerdo em contra a desmarca",
     secosIgualContra,
     {Contra, Nenhuma, Nenhuma},
     {soltar(Coluna::Um, Botao::Esquerdo, {Nenhuma, Nenhuma, Nenhuma})}},
    {"secos brancos: esquerdo em celula vazia a deixa branca",
     secosBranco,
     {Nenhuma, PeloMenos, Nenhuma},
     {soltar(Coluna::Um, Botao::Esquerdo, {Nenhuma, PeloMenos, Nenhuma}),
      soltar(Coluna::Dois, Botao::Esquerdo, {Nenhuma, PeloMenos, Nenhuma})}},
};

TEST(Marcacao, Sequencias)
{
    for (const Sequencia& s : sequencias) {
        SCOPED_TRACE(s.nome);
        Tabuleiro tabuleiro;
        pintarLinha(tabuleiro, linhaTeste, s.inicio, s.cores);
        for (std::size_t i = 0; i < s.passos.size(); ++i) {
            SCOPED_TRACE("passo " + std::to_string(i));
            const Passo& p = s.passos[i];
            if (p.duploClique)
                duploCliqueNome(tabuleiro, linhaTeste, s.cores);
            else
                soltarBotao(tabuleiro, linhaTeste, p.coluna, p.botao, p.check2, s.cores);
            esperarLinha(tabuleiro, linhaTeste, p.depois, s.cores);
            esperarLinha(tabuleiro, linhaTeste - 1, {Nenhuma, Nenhuma, Nenhuma}, s.cores);
            esperarLinha(tabuleiro, linhaTeste + 1, {Nenhuma, Nenhuma, Nenhuma}, s.cores);
        }
    }
}

using Pintura = std::pair<int, Coluna>;

// Every box a rule paints must be repainted on screen, white ones included.
TEST(Marcacao, CadaCaixaPintadaAvisaATela)
{
    struct Caso {
        const char* nome;
        LinhaMarcas inicio;
        void (*acao)(Tabuleiro&);
        std::vector<Pintura> pinturas;
    };
    const Caso casos[] = {
        {"seco em celula vazia",
         {Nenhuma, Nenhuma, Nenhuma},
         [](Tabuleiro& t) { soltarBotao(t, 2, Coluna::X, Botao::Esquerdo, false, coresPadrao); },
         {{2, Coluna::X}, {2, Coluna::Um}, {2, Coluna::Dois}}},
        {"seco preserva os secos vizinhos sem repinta-los",
         {Seco, Nenhuma, Nenhuma},
         [](Tabuleiro& t) { soltarBotao(t, 2, Coluna::X, Botao::Esquerdo, false, coresPadrao); },
         {{2, Coluna::X}, {2, Coluna::Dois}}},
        {"desmarcar pinta so a celula",
         {Nenhuma, PeloMenos, Nenhuma},
         [](Tabuleiro& t) { soltarBotao(t, 2, Coluna::X, Botao::Direito, false, coresPadrao); },
         {{2, Coluna::X}}},
        {"contra pinta as tres",
         {Nenhuma, Nenhuma, Nenhuma},
         [](Tabuleiro& t) { soltarBotao(t, 2, Coluna::Dois, Botao::Meio, false, coresPadrao); },
         {{2, Coluna::Dois}, {2, Coluna::Um}, {2, Coluna::X}}},
        {"duplo clique pinta as tres",
         {Nenhuma, Nenhuma, Nenhuma},
         [](Tabuleiro& t) { duploCliqueNome(t, 2, coresPadrao); },
         {{2, Coluna::Um}, {2, Coluna::X}, {2, Coluna::Dois}}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Tabuleiro tabuleiro;
        pintarLinha(tabuleiro, 2, caso.inicio, coresPadrao);
        std::vector<Pintura> pinturas;
        tabuleiro.aoPintar = [&](int linha, Coluna coluna) { pinturas.emplace_back(linha, coluna); };
        caso.acao(tabuleiro);
        // The order within the row does not matter to the screen.
        std::vector<Pintura> esperadas = caso.pinturas;
        std::sort(pinturas.begin(), pinturas.end());
        std::sort(esperadas.begin(), esperadas.end());
        EXPECT_EQ(pinturas, esperadas);
    }
}

}  // namespace
