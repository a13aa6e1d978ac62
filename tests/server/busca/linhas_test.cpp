// The result lines written from each shop's prepared texts against the
// lines as the server first wrote them (linhas_antigas.cpp), over many
// searches on stores drawn at random, with the numbers at the edges of
// their forms, and on the demo store.

#include "server/acervo/carregar_acervo.h"
#include "server/acervo/esquema.h"
#include "server/base/aleatorio.h"
#include "server/busca/busca.h"
#include "server/busca/filtro.h"
#include "server/busca/linha.h"
#include "server/busca/palpite.h"
#include "server/demo/demo.h"
#include "server/protocolo/atender.h"
#include "server/protocolo/respostas.h"
#include "tests/server/apoio.h"
#include "tests/server/busca/linhas_antigas.h"
#include "tests/server/busca/modelo.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace servidor;

namespace {

template <class T, std::size_t N> T umDe(Aleatorio& sorte, const std::array<T, N>& valores)
{
    return valores[sorte.abaixoDe(std::uint32_t(N))];
}

constexpr auto maiorInteiro = std::numeric_limits<std::int64_t>::max();
constexpr auto maiorInt = std::numeric_limits<int>::max();

// Names short and long (past the fixed rooms the writer copies in one
// move), with accents, emoji and an empty one; numbers on both sides of
// every change in their written length and at the largest the store takes.
constexpr std::array<const char*, 8> nomes = {"Lotérica Pé Quente",
                                              "",
                                              "A",
                                              "Sorte 🍀 Grande",
                                              "Casa Lotérica São João da Boa Vista do Sul do Brasil",
                                              "Lotérica;Com;Pontos",
                                              "Ñandú & Cia.",
                                              "Lotérica Central"};
constexpr std::array<const char*, 5> cidades = {"São Paulo", "", "Ji-Paraná", "Rio de Janeiro",
                                                "Vila Bela da Santíssima Trindade"};
constexpr std::array<const char*, 4> ufs = {"SP", "", "RO", "MT"};
constexpr std::array<std::int64_t, 14> precos = {
    1, 9, 10, 99, 100, 101, 999, 1000, 99999, 100000, 123456789, 100000000000000, maiorInteiro - 1, maiorInteiro};
constexpr std::array<int, 8> totais = {1, 2, 10, 999, 1000, 1001, 123456, maiorInt};
constexpr std::array<std::int64_t, 9> ids = {1, 9, 10, 999, 1000, 1001, 123456789, 4000000000, maiorInteiro};

// A store of `lotericas` shops and about `boloes` pools of the current contest.
Acervo sorteado(Aleatorio& sorte, int lotericas, int boloes)
{
    teste::BancoDeTeste b;
    for (int l = 0; l < lotericas; ++l)
        b.loterica(std::to_string(100 + l) + (l % 3 ? "" : "ç"), umDe(sorte, nomes) + std::string(l % 2 ? "" : " II"),
                   umDe(sorte, cidades), umDe(sorte, ufs));
    Instrucao st = b.banco().preparar(
        "INSERT OR IGNORE INTO bolao (id, concurso, loterica, preco_cota, cotas, cotas_disponiveis, "
        "j1, j2, j3, j4, j5, j6, j7, j8, j9, j10, j11, j12, j13, j14, mascara) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21)");
    for (int i = 0; i < boloes; ++i) {
        // Mostly ids in a run, now and then one from the edges.
        const std::int64_t id = sorte.chance(3) ? umDe(sorte, ids) : 2000 + i;
        const int cotas = umDe(sorte, totais);
        const std::array<int, 6> restam = {0, 1, 2, 999, 1000, cotas};
        const int disponiveis = std::min(cotas, umDe(sorte, restam));
        const std::int64_t preco = sorte.chance(30) ? umDe(sorte, precos) : 50 * sorte.entre(1, 400);
        // The shops' codes as made above: a third of them end in "ç".
        const std::uint32_t l = sorte.abaixoDe(std::uint32_t(lotericas));
        st.ligar(1, id).ligar(2, teste::concursoAtual).ligar(3, std::to_string(100 + l) + (l % 3 ? "" : "ç"));
        st.ligar(4, preco).ligar(5, cotas).ligar(6, disponiveis);
        const Mascara m = teste::bolaoSorteado(sorte);
        for (int j = 0; j < jogosPorConcurso; ++j)
            st.ligar(7 + j, textoColunas(colunasDoJogo(m, j)));
        st.ligar(21, std::int64_t(comTriplos(m)));
        st.executar();
    }
    return b.acervo();
}

Acervo demo()
{
    Banco b(":memory:", Banco::Modo::criar);
    gerarDemo(b);
    return carregarAcervo(b);
}

// What the answer must be: the note first when the list is cut, then the
// lines as they were always written.
std::string esperada(const Acervo& a, const Encontrados& e, std::string_view comoEstreitar)
{
    if (e.achados.empty())
        return std::string(semResultados);
    const std::string nota = e.cabem > e.achados.size()
                                 ? avisoDeCorte(e.achados.size(), e.cabem, comoEstreitar) + "\r\n"
                                 : std::string();
    return nota + teste::linhasAntigas(a, e.achados);
}

void compararPesquisas(const Acervo& a, Aleatorio& sorte, int pesquisas)
{
    const std::string vazio = teste::mat({});
    for (int i = 0; i < pesquisas; ++i) {
        // Every pool now and then, so that the longest answers are met too.
        const std::string mat = i % 10 == 0 ? vazio : teste::palpiteSorteado(sorte);
        const int tp = sorte.entre(0, 5), ap = sorte.entre(0, 5);
        SCOPED_TRACE(mat + " tp " + std::to_string(tp) + " ap " + std::to_string(ap));
        const Encontrados e = buscarBoloes(a, montarFiltro(std::get<Palpite>(lerPalpite(mat)), tp, ap));
        const std::string alvo = "/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=" + std::to_string(tp)
                                 + "&ap=" + std::to_string(ap) + "&mat=" + mat + "&user=-77&timer=1";
        const Resposta r = atender(a, alvo);
        ASSERT_EQ(r.status, 200);
        ASSERT_EQ(r.corpo, esperada(a, e, estreitarPesquisa));
    }
    for (const char* texto : {"a", "lot", "SAO", "100", "101ç", "🍀", "ji-paraná", "zz"}) {
        SCOPED_TRACE(texto);
        const Resposta r = atender(a, std::string("/PesquisarJogosPeloCdigo=") + texto + "&user=-77&versao=%202.3");
        ASSERT_EQ(r.status, 200);
        ASSERT_EQ(r.corpo, esperada(a, buscarPorLoterica(a, texto), estreitarLoterica));
    }
}

TEST(LinhasPreparadas, IguaisAsDeAntesEmLojasSorteadas)
{
    Aleatorio sorte(33);
    for (const auto& [lotericas, boloes] : {std::pair{1, 40}, std::pair{7, 900}, std::pair{40, 3000}}) {
        SCOPED_TRACE(std::to_string(lotericas) + " lotéricas, " + std::to_string(boloes) + " bolões");
        const Acervo a = sorteado(sorte, lotericas, boloes);
        ASSERT_GT(a.boloes.size(), std::size_t(boloes) * 9 / 10);  // the ids at the edges taken once
        compararPesquisas(a, sorte, 150);
    }
}

TEST(LinhasPreparadas, IguaisAsDeAntesNoConjuntoDeDemonstracao)
{
    Aleatorio sorte(1150);
    compararPesquisas(demo(), sorte, 200);
}

// Every pool of a store, each with every count of misses: the figures of
// each field at both sides of its changes, and the misses' own form.
TEST(LinhasPreparadas, CadaBolaoComCadaNumeroDeErros)
{
    Aleatorio sorte(7);
    const Acervo a = sorteado(sorte, 5, 600);
    std::vector<Achado> achados;
    for (std::uint32_t i = 0; i < a.boloes.size(); ++i)
        for (const int erros : {0, 1, 2, 9, 10, 1000, maiorInt})
            achados.push_back({i, erros});
    EXPECT_EQ(linhasDeResultado(a, achados), teste::linhasAntigas(a, achados));
    EXPECT_EQ(linhasDeResultado(a, achados, "primeira"), "primeira\r\n" + teste::linhasAntigas(a, achados));
}

}  // namespace
