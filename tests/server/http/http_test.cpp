// The six requests over a real socket, sent the way the client's curl sends them.

#include "tests/server/apoio.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const std::string sufixoPesquisa = "&user=-77&versao=%202.3&phone=C&timer=45296,52";

std::string pesquisa(std::string_view tp, std::string_view ap, const std::string& mat)
{
    return "/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=" + std::string(tp) + "&ap=" + std::string(ap)
           + "&mat=" + mat + "&user=-77&timer=45296,52";
}

std::string detalhes(std::string_view linha)
{
    return "/loteca.php?PegarLoterica=" + teste::codificar(linha) + "&versao=%202.3&phone=C&user=-77&timer=1";
}

std::vector<std::string> cortarCrlf(const std::string& t)
{
    std::vector<std::string> v;
    std::size_t i = 0;
    for (std::size_t f; (f = t.find("\r\n", i)) != std::string::npos; i = f + 2)
        v.push_back(t.substr(i, f - i));
    v.push_back(t.substr(i));
    return v;
}

// Every line ended by CR LF, and no lone CR or LF anywhere.
void esperarLinhasCrlf(const std::string& corpo)
{
    ASSERT_FALSE(corpo.empty());
    EXPECT_TRUE(corpo.ends_with("\r\n")) << corpo;
    std::string semCrlf = corpo;
    for (std::size_t p; (p = semCrlf.find("\r\n")) != std::string::npos;)
        semCrlf.erase(p, 2);
    EXPECT_EQ(semCrlf.find_first_of("\r\n"), std::string::npos);
}

class Http : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        teste::BancoDeTeste b;
        b.loterica("100", "Lotérica Pé Quente", "São Paulo", "SP");
        b.loterica("300", "São José & Filhos #2 +100%", "Olinda");
        b.loterica("400", "São José", "Santos", "SP");
        b.bolao("100", {{0, "1X2"}, {1, "X"}}, 1250, 20, 8);
        b.bolao("100", {{0, "1X2"}, {1, "12"}}, 990, 20, 0);
        b.bolao("300", {{0, "1X"}, {1, "X"}}, 3000);
        b.bolao("400", {{0, "1X2"}, {1, "X2"}}, 500);
        b.concursoPassado(899, "11111111111111");
        b.bolao("100", {}, 1000, 10, 0, 899);
        b.bolao("400", {{3, "X"}}, 1000, 10, 0, 899);
        servidor_ = new teste::ServidorDeTeste(b.acervo());
    }
    static void TearDownTestSuite()
    {
        delete servidor_;
        servidor_ = nullptr;
    }
    static teste::RespostaBruta pedir(std::string_view alvo, std::string_view metodo = "GET")
    {
        return servidor_->pedir(alvo, metodo);
    }
    static inline teste::ServidorDeTeste* servidor_ = nullptr;
};

TEST_F(Http, ConcursoEmCatorzeBlocosDeCincoLinhas)
{
    const auto r = pedir("/menupc&versao=%202.3&phone=C&timer=45296,52");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.cabecalhos.at("content-type"), "text/plain; charset=utf-8");
    esperarLinhasCrlf(r.corpo);
    std::vector<std::string> blocos;
    std::size_t i = 0;
    for (std::size_t f; (f = r.corpo.find("\r\n\r\n", i)) != std::string::npos; i = f + 4)
        blocos.push_back(r.corpo.substr(i, f - i));
    blocos.push_back(r.corpo.substr(i));
    ASSERT_EQ(blocos.size(), 14u);
    for (std::size_t k = 0; k < blocos.size(); ++k) {
        auto linhas = cortarCrlf(blocos[k]);
        if (k == 13) {
            ASSERT_EQ(linhas.back(), "");  // the final CR LF
            linhas.pop_back();
        }
        ASSERT_EQ(linhas.size(), 5u) << k;
        const auto& jogo = servidor_->acervo().jogos[k];
        EXPECT_EQ(linhas[0], jogo.time1);
        EXPECT_EQ(linhas[3], jogo.time2);
        // Whole numbers adding up to 100, each within a point of the stored tenths.
        int soma = 0;
        for (const auto& [linha, decimos] :
             {std::pair{linhas[1], jogo.pct1}, std::pair{linhas[2], jogo.pctX}, std::pair{linhas[4], jogo.pct2}}) {
            ASSERT_TRUE(!linha.empty() && linha.size() <= 3
                        && linha.find_first_not_of("0123456789") == std::string::npos)
                << linha;
            EXPECT_LT(std::abs(10 * std::stoi(linha) - decimos), 10) << linha;
            soma += std::stoi(linha);
        }
        EXPECT_EQ(soma, 100) << blocos[k];
    }
}

TEST_F(Http, PesquisaDeBoloesDaLinhasComPontoEVirgula)
{
    const auto r = pedir(pesquisa("1", "0", teste::mat({{0, "1,X,2,"}, {1, "XA"}})));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.cabecalhos.at("content-type"), "text/plain; charset=utf-8");
    esperarLinhasCrlf(r.corpo);
    auto linhas = cortarCrlf(r.corpo);
    linhas.pop_back();
    ASSERT_EQ(linhas.size(), 3u);  // the "12" pool misses the yellow X
    for (const auto& l : linhas)
        EXPECT_NE(l.find(';'), std::string::npos) << l;
    // No miss before one miss; among those without, the cheaper share first.
    EXPECT_TRUE(linhas[0].starts_with("São José - Santos/SP | 1 triplo, 1 duplo | R$ 5,00 a cota")) << linhas[0];
    EXPECT_EQ(linhas[1], "Lotérica Pé Quente - São Paulo/SP | 1 triplo, 0 duplos | R$ 12,50 a cota | 8 cotas à venda"
                         " | bolão 1;100");
    EXPECT_EQ(linhas[2],
              "São José & Filhos #2 +100% - Olinda/PE | 0 triplos, 1 duplo | R$ 30,00 a cota | 5 cotas à venda"
              " | 1 erro | bolão 3;300");
}

TEST_F(Http, NadaEncontradoESemResultadosSemCrlf)
{
    for (const std::string& alvo :
         {pesquisa("0", "0", teste::mat({{5, "2,"}})), "/PesquisarJogosPeloCdigo=ningu%C3%A9m" + sufixoPesquisa}) {
        const auto r = pedir(alvo);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.cabecalhos.at("content-type"), "text/plain; charset=utf-8");
        EXPECT_EQ(r.corpo, "sem resultados") << alvo;
    }
}

TEST_F(Http, TextoDaLotericaChegaInteiro)
{
    const auto r = pedir("/PesquisarJogosPeloCdigo=" + teste::codificar("São José & Filhos #2 +100%") + sufixoPesquisa);
    EXPECT_EQ(r.status, 200);
    esperarLinhasCrlf(r.corpo);
    const auto linhas = cortarCrlf(r.corpo);
    ASSERT_EQ(linhas.size(), 2u) << r.corpo;  // not the other "São José"
    EXPECT_TRUE(linhas[0].ends_with(";300")) << linhas[0];
    EXPECT_TRUE(linhas[0].starts_with("São José & Filhos #2 +100% - Olinda/PE |"));
}

TEST_F(Http, DetalhesPelaLinhaDevolvida)
{
    const auto busca = pedir("/PesquisarJogosPeloCdigo=pe%20quente" + sufixoPesquisa);
    const auto linhas = cortarCrlf(busca.corpo);
    ASSERT_GE(linhas.size(), 2u);
    const auto r = pedir(detalhes(linhas[0]));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.cabecalhos.at("content-type"), "text/plain; charset=utf-8");
    EXPECT_EQ(r.corpo, "Lotérica Pé Quente\r\n"
                       "Código: 100\r\n"
                       "Endereço: Rua da Aurora, 10\r\n"
                       "Cidade: São Paulo/SP\r\n"
                       "Telefone: (81) 3000-0000\r\n"
                       "Bolões no concurso 900: 2\r\n");
    // Unknown shop: an empty answer, which the client shows as "sem dados".
    const auto nenhuma = pedir(detalhes("qualquer coisa;999"));
    EXPECT_EQ(nenhuma.status, 200);
    EXPECT_EQ(nenhuma.corpo, "");
}

TEST_F(Http, RankingsTerminamCadaEntradaNaLinhaInv)
{
    for (const char* primeiro : {"/controle.php?rankings=user=", "/controle.php?rankings2=user="}) {
        const auto r = pedir(std::string(primeiro) + "-77&nomeapp=ravelta_app&versao=%202.3&phone=C&timer=1");
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.cabecalhos.at("content-type"), "text/plain; charset=utf-8");
        esperarLinhasCrlf(r.corpo);
        auto linhas = cortarCrlf(r.corpo);
        linhas.pop_back();
        ASSERT_EQ(linhas.size(), 6u) << r.corpo;  // two shops, three lines each
        for (std::size_t i = 0; i < linhas.size(); ++i)
            EXPECT_EQ(linhas[i].starts_with("    Inv"), i % 3 == 2) << linhas[i];
        EXPECT_TRUE(linhas[0].starts_with("1º ")) << linhas[0];
        EXPECT_TRUE(linhas[3].starts_with("2º ")) << linhas[3];
    }
    const auto secos = pedir("/controle.php?rankings=user=1");
    EXPECT_TRUE(secos.corpo.starts_with("1º Lotérica Pé Quente - São Paulo/SP (100)\r\n"
                                        "    Secos certos: 14 em 1 bolão\r\n"
                                        "    Investido: R$ 100,00\r\n"))
        << secos.corpo;
}

TEST_F(Http, PedidosIlegiveisRecebem400ComUmaLinha)
{
    const std::string vazio = teste::mat({});
    for (const std::string& alvo :
         {pesquisa("6", "0", vazio), pesquisa("x", "0", vazio), pesquisa("0", "0", vazio + "CRLF"),
          pesquisa("0", "0", "1QCRLF" + vazio.substr(4)), pesquisa("0", "0", vazio + std::string(200, '1')),
          "/loteca.php?PesquisarJogos=h1=&h2=&ap=0&mat=" + vazio, std::string("/nada"),
          std::string("/loteca.php?PegarLoterica=sem%20codigo")}) {
        const auto r = pedir(alvo);
        EXPECT_EQ(r.status, 400) << alvo;
        EXPECT_EQ(r.cabecalhos.at("content-type"), "text/plain; charset=utf-8");
        const auto linhas = cortarCrlf(r.corpo);
        EXPECT_EQ(linhas.size(), 2u) << r.corpo;
        EXPECT_TRUE(r.corpo.starts_with("pedido inválido")) << r.corpo;
    }
    EXPECT_EQ(pedir("/menupc", "POST").status, 405);
}

TEST_F(Http, TextoHostilNaoDerrubaOServidor)
{
    // Quotes and SQL go nowhere near SQL; bytes of every kind are just text.
    for (const std::string& texto : {std::string("'; DROP TABLE loterica; --"), std::string("%00%01%1B%7F"),
                                     std::string(5000, '%'), std::string("%E2%80%AE%F0%9F%98%80")}) {
        const auto r = pedir("/PesquisarJogosPeloCdigo=" + texto + sufixoPesquisa);
        EXPECT_TRUE(r.status == 200 || r.status == 400) << r.status;
    }
    EXPECT_EQ(pedir("/menupc&versao=%202.3").status, 200);
}

}  // namespace
