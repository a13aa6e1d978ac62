// Searches and rankings over a small store: order, limit, shop matching.

#include "server/busca/busca.h"
#include "server/busca/filtro.h"
#include "server/busca/palpite.h"
#include "server/busca/ranking.h"
#include "server/protocolo/respostas.h"
#include "tests/server/apoio.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace servidor;

namespace {

std::vector<std::int64_t> ids(const Acervo& a, const std::vector<Achado>& achados)
{
    std::vector<std::int64_t> v;
    for (const Achado& x : achados)
        v.push_back(a.boloes[x.bolao].id);
    return v;
}

Filtro filtro(const std::string& m, int tp, int ap)
{
    return montarFiltro(std::get<Palpite>(lerPalpite(m)), tp, ap);
}

class Busca : public testing::Test {
protected:
    void SetUp() override
    {
        b.loterica("100", "Lotérica Pé Quente", "São Paulo", "SP");
        b.loterica("200", "Casa Lotérica Sorte", "Recife");
        b.loterica("300", "São José & Filhos #2 +100%", "Olinda");
        b.loterica("400", "São José", "Santos", "SP");
    }
    teste::BancoDeTeste b;
};

TEST_F(Busca, MenosErrosPrimeiroDepoisMenorPreco)
{
    // Row 0 is a tolerated triple; row 1 a tolerated yellow X.
    const auto doisErros = b.bolao("100", {{0, "1"}, {1, "2"}}, 500);
    const auto umErroBarato = b.bolao("200", {{0, "1X2"}, {1, "2"}}, 700);
    const auto zeroCaro = b.bolao("100", {{0, "1X2"}, {1, "X"}}, 9000);
    const auto umErroCaro = b.bolao("100", {{0, "1X"}, {1, "1X"}}, 800);
    const auto zeroBarato = b.bolao("300", {{0, "1X2"}, {1, "1X2"}}, 1000);
    const auto zeroEmpate = b.bolao("300", {{0, "1X2"}, {1, "X2"}}, 1000);
    b.bolao("100", {{0, "1X2"}, {1, "X"}, {2, "2"}}, 100);  // red on row 2
    const Acervo a = b.acervo();
    const auto achados = buscarBoloes(a, filtro(teste::mat({{0, "1,X,2,"}, {1, "XA"}, {2, "2R"}}), 1, 1)).achados;
    EXPECT_EQ(ids(a, achados),
              (std::vector<std::int64_t>{zeroBarato, zeroEmpate, zeroCaro, umErroBarato, umErroCaro, doisErros}));
    EXPECT_EQ(achados.back().erros, 2);
    EXPECT_EQ(ids(a, buscarBoloes(a, filtro(teste::mat({{0, "1,X,2,"}, {1, "XA"}, {2, "2R"}}), 1, 1), 2).achados),
              (std::vector<std::int64_t>{zeroBarato, zeroEmpate}));
}

TEST_F(Busca, LotericaPorCodigoNomeOuCidadeSemAcentoNemCaixa)
{
    const auto pe1 = b.bolao("100", {}, 900);
    const auto pe2 = b.bolao("100", {}, 300);
    const auto sorte = b.bolao("200", {}, 100);
    const auto filhos = b.bolao("300", {}, 100);
    const auto jose = b.bolao("400", {}, 100);
    const Acervo a = b.acervo();
    const auto por = [&](std::string_view t) { return ids(a, buscarPorLoterica(a, t).achados); };
    using V = std::vector<std::int64_t>;
    EXPECT_EQ(por("100"), (V{pe2, pe1, filhos}));  // by price within the shop; "+100%" is in a name
    EXPECT_EQ(por("200"), (V{sorte}));
    EXPECT_EQ(por("PE QUENTE"), (V{pe2, pe1}));
    EXPECT_EQ(por("pé quênte"), (V{pe2, pe1}));
    EXPECT_EQ(por("recife"), (V{sorte}));
    EXPECT_EQ(por("SAO PAULO"), (V{pe2, pe1}));
    EXPECT_EQ(por("São José & Filhos #2 +100%"), (V{filhos}));
    EXPECT_EQ(por("sao jose"), (V{jose, filhos}));  // by shop name
    EXPECT_EQ(por("10"), (V{filhos}));              // "+100%" in the name; codes match only whole
    EXPECT_TRUE(por("x%_").empty());
    EXPECT_EQ(por("lotérica"), (V{sorte, pe2, pe1}));  // "Casa Lotérica Sorte" before "Lotérica Pé Quente"
}

// Shops of one name, ignoring case and accents, follow their city, ignoring
// case too, then their code: in the shop search and on a tie in the rankings.
// The codes run in another order, and so would the cities compared as stored.
TEST_F(Busca, MesmoNomePorCidadeDepoisCodigo)
{
    b.concursoPassado(801, "1X21X21X21X21X");
    const struct {
        const char* codigo;
        const char* nome;
        const char* cidade;
    } lojas[] = {
        {"590", "Zona Sul", "Olinda"},
        {"510", "ZONA SUL", "Recife"},
        {"580", "zona sul", "Natal"},
        {"570", "Zôna Sul", "olinda"},
    };
    std::vector<std::int64_t> atuais;
    for (const auto& l : lojas) {
        b.loterica(l.codigo, l.nome, l.cidade);
        atuais.push_back(b.bolao(l.codigo, {}, 500));
        b.bolao(l.codigo, {{1, "X"}}, 500, 10, 0, 801);  // the same points and the same invested
    }
    const Acervo a = b.acervo();
    using V = std::vector<std::int64_t>;
    const V esperado{atuais[2], atuais[3], atuais[0], atuais[1]};
    EXPECT_EQ(ids(a, buscarPorLoterica(a, "zona").achados), esperado);
    EXPECT_EQ(ids(a, buscarPorLoterica(a, "ZONA SUL").achados), esperado);

    const auto codigos = [&](const std::vector<Classificacao>& r) {
        std::vector<std::string> v;
        for (const Classificacao& c : r)
            v.push_back(a.lotericas[c.loterica].codigo);
        return v;
    };
    const std::vector<std::string> ordem{"580", "570", "590", "510"};
    EXPECT_EQ(codigos(a.rankingSecos), ordem);
    EXPECT_EQ(codigos(a.rankingPontos), ordem);
}

TEST_F(Busca, RankingsPorSecosEPontos)
{
    b.concursoPassado(801, "1X21X21X21X21-");  // the 14th match annulled
    // 5 right singles (rows 0, 3, 6, 9, 12) and a right double: 6 points.
    b.bolao("100", {{2, "12"}}, 1000, 10, 0, 801);
    // 2 right singles, 11 right triples, the annulled one: 13 points.
    b.bolao("200",
            {{1, "X"},
             {2, "1X2"},
             {3, "1X2"},
             {4, "1X2"},
             {5, "1X2"},
             {6, "1X2"},
             {7, "1X2"},
             {8, "1X2"},
             {9, "1X2"},
             {10, "1X2"},
             {11, "1X2"},
             {12, "1X2"},
             {13, "1X2"}},
            2500, 4, 1, 801);
    // 2 right singles as well, but more invested: ahead of 200 on secos.
    b.bolao("300",
            {{1, "X"},
             {2, "1X"},
             {3, "1X"},
             {4, "1X"},
             {5, "1X"},
             {6, "1X"},
             {7, "1X"},
             {8, "1X"},
             {9, "1X"},
             {10, "1X"},
             {11, "1X"},
             {12, "1X"},
             {13, "1X"}},
            5000, 10, 0, 801);
    b.bolao("400", {}, 100, 10, 10);  // the current contest is not ranked
    const Acervo a = b.acervo();

    const auto resumo = [&](const std::vector<Classificacao>& r) {
        std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> v;
        for (const Classificacao& c : r)
            v.emplace_back(a.lotericas[c.loterica].codigo, c.pontos, c.investido);
        return v;
    };
    using T = std::tuple<std::string, std::int64_t, std::int64_t>;
    EXPECT_EQ(resumo(a.rankingSecos), (std::vector<T>{{"100", 5, 10000}, {"300", 2, 50000}, {"200", 2, 7500}}));
    EXPECT_EQ(resumo(a.rankingPontos), (std::vector<T>{{"200", 13, 7500}, {"300", 9, 50000}, {"100", 6, 10000}}));
}

TEST(Carga, RecusaDadosQueQuebrariamAsRespostas)
{
    const auto falha = [](auto preparar) {
        teste::BancoDeTeste b;
        preparar(b);
        EXPECT_THROW(b.acervo(), ErroBanco);
    };
    falha([](teste::BancoDeTeste& b) { b.loterica("1;2", "Lotérica"); });
    falha([](teste::BancoDeTeste& b) { b.loterica(" 12", "Lotérica"); });
    falha([](teste::BancoDeTeste& b) { b.loterica("12", "Linha\r\nquebrada"); });
    falha([](teste::BancoDeTeste& b) { b.banco().executar("DELETE FROM jogo WHERE ordem = 14"); });
    falha([](teste::BancoDeTeste& b) { b.banco().executar("DELETE FROM jogo WHERE ordem = 3"); });
    falha([](teste::BancoDeTeste& b) { b.banco().executar("UPDATE concurso SET atual = 0"); });
    falha([](teste::BancoDeTeste& b) { b.banco().executar("PRAGMA user_version = 0"); });
}

TEST(Carga, PontoEVirgulaNoNomeNaoConfundeODetalhe)
{
    teste::BancoDeTeste b;
    b.loterica("55", "Sorte; Cia");
    b.bolao("55", {}, 100);
    const Acervo a = b.acervo();
    const std::string linha = linhaDeResultado(a, {0, 0});
    EXPECT_TRUE(linha.ends_with(";55")) << linha;
    EXPECT_TRUE(respostaDetalhes(a, "55").starts_with("Sorte; Cia\r\n"));
}

TEST(Ranking, LimiteDeLotericas)
{
    std::vector<Apuracao> apuracoes;
    for (std::uint32_t i = 0; i < 80; ++i)
        apuracoes.push_back({i, teste::colunas({}), noJogo(coluna1, 0), std::int64_t(i)});
    const auto r = classificar(apuracoes, Criterio::secos);
    ASSERT_EQ(r.size(), tamanhoRanking);
    EXPECT_EQ(r.front().loterica, 79u);  // all tie on points: most invested first
    EXPECT_EQ(r.front().pontos, 1);
}

}  // namespace
