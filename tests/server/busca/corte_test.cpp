// A list cut at its last line says how many pools were left out, in a line
// that names no shop.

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

TEST(Corte, UmaLinhaAMaisDizQuantosBoloesFicaramDeFora)
{
    struct Caso {
        std::size_t boloes;
        const char* aviso;  // the line after the 1,000th, or none
    };
    const Caso casos[] = {
        {999, nullptr},
        {1000, nullptr},
        {1001, "mais 1 bolão cabe nesta pesquisa: marque mais jogos para estreitar a busca"},
        {2234, "mais 1.234 bolões cabem nesta pesquisa: marque mais jogos para estreitar a busca"},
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
        const std::vector<std::string> v = linhas(r.corpo);
        const std::size_t listados = std::min(c.boloes, maximoLinhas);
        ASSERT_EQ(v.size(), listados + (c.aviso ? 1 : 0));
        // The cheapest pools are the ones listed, each naming its shop.
        for (std::size_t i = 0; i < listados; ++i)
            ASSERT_TRUE(v[i].ends_with(";10")) << i << ": " << v[i];
        EXPECT_NE(v[listados - 1].find(" | bolão " + std::to_string(listados) + ";"), std::string::npos)
            << v[listados - 1];
        if (c.aviso) {
            EXPECT_EQ(v.back(), c.aviso);
            EXPECT_EQ(v.back().find(';'), std::string::npos);
        }
    }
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
    // "Sorte Certa" comes first by name, all of its pools, then the first of "Sorte Grande".
    EXPECT_TRUE(sorte[699].ends_with(";20")) << sorte[699];
    EXPECT_TRUE(sorte[700].ends_with(";10")) << sorte[700];
    EXPECT_EQ(sorte.back(),
              "mais 400 bolões cabem nesta pesquisa: escreva o código ou mais do nome para estreitar a busca");
    EXPECT_EQ(linhas(atender(a, pedido("10")).corpo).size(), 700u);  // a shop that fits whole: no note

    const Encontrados e = buscarPorLoterica(a, "a", 10);  // every shop's name holds an "a"
    EXPECT_EQ(e.achados.size(), 10u);
    EXPECT_EQ(e.cabem, 2100u);
}

}  // namespace
