// A cut list says first, in a line that names no shop, how many pools it
// lists of how many fit.

#include "server/busca/busca.h"
#include "server/protocolo/atender.h"
#include "server/protocolo/respostas.h"
#include "tests/server/apoio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace servidor;

namespace {

std::vector<std::string> linhas(const std::string& corpo)
{
    std::vector<std::string> v;
    for (std::size_t i = 0, fim; (fim = corpo.find("\r\n", i)) != std::string::npos; i = fim + 2)
        v.push_back(corpo.substr(i, fim - i));
    return v;
}

std::string pesquisaDeTodos()
{
    std::string vazio;
    for (int j = 0; j < 14; ++j)
        vazio += "CRLF";
    return "/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=0&ap=0&mat=" + vazio + "&user=-77&timer=1";
}

TEST(Corte, UmaLinhaAntesDasOutrasDizQuantosListaDeQuantosCabem)
{
    struct Caso {
        std::size_t boloes;
        const char* aviso;  // the first line, before the 1,000 pools, or none
    };
    const Caso casos[] = {
        {999, nullptr},
        {1000, nullptr},
        {1001, "os 1.000 primeiros de 1.001 bolões que cabem nesta pesquisa: marque mais jogos para estreitar a busca"},
        {2234, "os 1.000 primeiros de 2.234 bolões que cabem nesta pesquisa: marque mais jogos para estreitar a busca"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.boloes);
        teste::BancoDeTeste b;
        b.loterica("10", "Lotérica Pé Quente");
        for (std::size_t i = 0; i < c.boloes; ++i)
            b.bolao("10", {}, 100 + std::int64_t(i));
        const Acervo a = b.acervo();
        const Resposta r = atender(a, pesquisaDeTodos());
        ASSERT_EQ(r.status, 200);
        ASSERT_TRUE(r.corpo.ends_with("\r\n"));
        std::vector<std::string> v = linhas(r.corpo);
        const std::size_t listados = std::min(c.boloes, maximoLinhas);
        ASSERT_EQ(v.size(), listados + (c.aviso ? 1 : 0));
        if (c.aviso) {
            EXPECT_EQ(v.front(), c.aviso);
            EXPECT_EQ(v.front().find(';'), std::string::npos);
            v.erase(v.begin());
        }
        // The cheapest pools are the ones listed, each naming its shop.
        for (std::size_t i = 0; i < listados; ++i)
            ASSERT_TRUE(v[i].ends_with(";10")) << i << ": " << v[i];
        EXPECT_NE(v.front().find(" | bolão 1;"), std::string::npos) << v.front();
        EXPECT_NE(v.back().find(" | bolão " + std::to_string(listados) + ";"), std::string::npos) << v.back();
    }
}

TEST(Corte, OAvisoDizOsDoisNumerosComOsPontosDosMilhares)
{
    struct Caso {
        std::size_t listados, cabem;
        const char* aviso;
    };
    const Caso casos[] = {
        {1000, 20000, "os 1.000 primeiros de 20.000 bolões que cabem nesta pesquisa: x"},
        {1000, 1234567, "os 1.000 primeiros de 1.234.567 bolões que cabem nesta pesquisa: x"},
        {10, 11, "os 10 primeiros de 11 bolões que cabem nesta pesquisa: x"},
        {1, 2, "o primeiro de 2 bolões que cabem nesta pesquisa: x"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(avisoDeCorte(c.listados, c.cabem, "x"), c.aviso);
}

TEST(Corte, PesquisaPorLotericaSomaOsBoloesDeTodasAsQueServem)
{
    teste::BancoDeTeste b;
    b.loterica("10", "Sorte Grande");
    b.loterica("20", "Sorte Certa");
    b.loterica("30", "Outra Casa");
    for (int i = 0; i < 700; ++i) {
        b.bolao("10", {}, 100 + i);
        b.bolao("20", {}, 100 + i);
        b.bolao("30", {}, 100 + i);
    }
    const Acervo a = b.acervo();
    const auto pedido = [](const std::string& texto) {
        return "/PesquisarJogosPeloCdigo=" + texto + "&user=-77&versao=%202.3&phone=C&timer=1";
    };
    const std::vector<std::string> sorte = linhas(atender(a, pedido("sorte")).corpo);
    ASSERT_EQ(sorte.size(), maximoLinhas + 1);
    EXPECT_EQ(sorte.front(), "os 1.000 primeiros de 1.400 bolões que cabem nesta pesquisa: escreva o código ou mais "
                             "do nome para estreitar a busca");
    // "Sorte Certa" comes first by name, all of its pools, then the first of "Sorte Grande".
    EXPECT_TRUE(sorte[700].ends_with(";20")) << sorte[700];
    EXPECT_TRUE(sorte[701].ends_with(";10")) << sorte[701];
    EXPECT_TRUE(sorte.back().ends_with(";10")) << sorte.back();
    EXPECT_EQ(linhas(atender(a, pedido("10")).corpo).size(), 700u);  // a shop that fits whole: no note

    const Encontrados e = buscarPorLoterica(a, "a", 10);  // every shop's name holds an "a"
    EXPECT_EQ(e.achados.size(), 10u);
    EXPECT_EQ(e.cabem, 2100u);
}

}  // namespace
