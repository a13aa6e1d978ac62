// The demo data set: the same bytes on every run, and the sizes asked for.

#include "server/protocolo/atender.h"
#include "server/protocolo/respostas.h"
#include "server/acervo/banco.h"
#include "server/busca/busca.h"
#include "server/acervo/carregar_acervo.h"
#include "server/demo/demo.h"
#include "server/acervo/esquema.h"
#include "server/busca/mascara.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <unistd.h>

using namespace servidor;

namespace {

std::string conteudo(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

std::int64_t um(Banco& b, const char* sql)
{
    Instrucao st = b.preparar(sql);
    EXPECT_TRUE(st.passo()) << sql;
    return st.inteiro(0);
}

class Demo : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pasta_ = std::filesystem::temp_directory_path() / ("quinvara-demo-" + std::to_string(::getpid()));
        std::filesystem::create_directories(pasta_);
        gerarDemoEmArquivo((pasta_ / "a.db").string());
        gerarDemoEmArquivo((pasta_ / "b.db").string());
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(pasta_); }
    static inline std::filesystem::path pasta_;
};

TEST_F(Demo, DuasGeracoesDaoOsMesmosBytes)
{
    const std::string a = conteudo(pasta_ / "a.db");
    ASSERT_GT(a.size(), 100'000u);
    EXPECT_TRUE(a == conteudo(pasta_ / "b.db"));
    // Generating again over an existing file replaces it.
    gerarDemoEmArquivo((pasta_ / "b.db").string());
    EXPECT_TRUE(a == conteudo(pasta_ / "b.db"));
    EXPECT_FALSE(std::filesystem::exists(pasta_ / "b.db.gerando"));
}

TEST_F(Demo, OutraSementeOutrosDados)
{
    Banco x(":memory:", Banco::Modo::criar), y(":memory:", Banco::Modo::criar);
    const TamanhoDemo pequeno{20, 100, 1, 10};
    gerarDemo(x, pequeno, 1);
    gerarDemo(y, pequeno, 2);
    const char* sql = "SELECT group_concat(j1 || j2 || j3 || preco_cota, '') FROM bolao";
    Instrucao a = x.preparar(sql), b = y.preparar(sql);
    ASSERT_TRUE(a.passo() && b.passo());
    EXPECT_NE(a.texto(0), b.texto(0));
}

TEST_F(Demo, TamanhosEFormaDosDados)
{
    Banco b((pasta_ / "a.db").string(), Banco::Modo::leitura);
    EXPECT_EQ(um(b, "SELECT count(*) FROM concurso WHERE atual = 1"), 1);
    EXPECT_EQ(um(b, "SELECT count(*) FROM concurso WHERE atual = 0"), 10);
    EXPECT_EQ(um(b, "SELECT count(*) FROM jogo j JOIN concurso c ON c.numero = j.concurso "
                    "WHERE c.atual = 0 AND j.resultado IS NOT NULL"),
              140);
    const auto lotericas = um(b, "SELECT count(*) FROM loterica");
    EXPECT_GE(lotericas, 200);
    EXPECT_LT(lotericas, 1000);
    EXPECT_GE(um(b, "SELECT count(DISTINCT uf) FROM loterica"), 20);
    // Every pool carries its shop's own code, so that a shop's file imported over the demo finds it.
    EXPECT_EQ(um(b, "SELECT count(*) FROM bolao WHERE codigo_bolao IS NULL OR codigo_bolao = ''"), 0);
    EXPECT_EQ(um(b, "PRAGMA user_version"), versaoEsquema);
    // Whole percentages, stored in tenths.
    EXPECT_EQ(um(b, "SELECT count(*) FROM jogo WHERE pct1 + pctx + pct2 <> 1000 "
                    "OR pct1 % 10 <> 0 OR pctx % 10 <> 0 OR pct2 % 10 <> 0"),
              0);

    const Acervo a = carregarAcervo(b);
    EXPECT_EQ(a.concurso, numeroConcursoDemo);
    EXPECT_EQ(a.boloes.size(), 20000u);
    std::set<std::string> clubes;
    for (const Jogo& j : a.jogos)
        clubes.insert({j.time1, j.time2});
    EXPECT_EQ(clubes.size(), 28u);
    std::set<int> triplos, duplos;
    for (const Mascara m : a.mascaras) {
        ASSERT_TRUE(mascaraValida(m & bitsDasLinhas));
        ASSERT_EQ(m, comTriplos(m));
        triplos.insert(contarTriplos(m));
        duplos.insert(contarDuplos(m));
    }
    EXPECT_EQ(triplos, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(*duplos.begin(), 2);
    EXPECT_EQ(*duplos.rbegin(), 10);
    for (const Bolao& x : a.boloes) {
        ASSERT_GT(x.precoCota, 0);
        ASSERT_LE(x.cotasDisponiveis, x.cotas);
    }
    EXPECT_EQ(a.rankingSecos.size(), 50u);
    EXPECT_EQ(a.rankingPontos.size(), 50u);

    // An empty pick fits every pool: the answer stops at the cap, all results,
    // after a line that says how many it lists of how many fit.
    std::string vazio;
    for (int j = 0; j < jogosPorConcurso; ++j)
        vazio += "CRLF";
    const Resposta r = atender(a, "/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=0&ap=0&mat=" + vazio
                                      + "&user=1");
    ASSERT_EQ(r.status, 200);
    const std::string aviso = avisoDeCorte(maximoLinhas, a.boloes.size(), estreitarPesquisa) + "\r\n";
    ASSERT_TRUE(r.corpo.starts_with(aviso));
    const std::string lista = r.corpo.substr(aviso.size());
    std::size_t linhas = 0;
    for (std::size_t i = 0, f; (f = lista.find("\r\n", i)) != std::string::npos; i = f + 2, ++linhas)
        ASSERT_NE(lista.substr(i, f - i).find(';'), std::string::npos);
    EXPECT_EQ(linhas, maximoLinhas);
    EXPECT_TRUE(lista.ends_with("\r\n"));
}

}  // namespace
