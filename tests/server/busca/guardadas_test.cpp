// The answers a set keeps for requests asked again: within their bound,
// the least recently asked for let go first, right under many threads,
// and never one set's answer for another.

#include "server/busca/guardadas.h"
#include "server/protocolo/atender.h"
#include "tests/server/apoio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace servidor;

namespace {

std::shared_ptr<const std::string> texto(std::size_t tamanho, char c)
{
    return std::make_shared<const std::string>(tamanho, c);
}

TEST(Guardadas, AchaOQueGuardouENadaAlem)
{
    RespostasGuardadas g;
    EXPECT_EQ(g.achar("b1"), nullptr);
    const auto r = texto(100, 'x');
    g.guardar("b1", r);
    EXPECT_EQ(g.achar("b1"), r);
    EXPECT_EQ(g.achar("b2"), nullptr);
    EXPECT_EQ(g.achar("b"), nullptr);
    EXPECT_EQ(g.achar("b1 "), nullptr);
    // Guarded again under the same key, the first answer stays.
    g.guardar("b1", texto(100, 'y'));
    EXPECT_EQ(g.achar("b1"), r);
}

TEST(Guardadas, NuncaPassaDoLimiteEOMaisPedidoFica)
{
    constexpr std::size_t limite = 1 << 20;
    RespostasGuardadas g(limite);
    const auto quente = texto(5000, 'q');
    g.guardar("quente", quente);
    std::size_t guardados = 0;
    // Ten times the bound, in answers of every size up to a large one.
    for (std::size_t i = 0, total = 0; total < 10 * limite; ++i) {
        const std::size_t tamanho = 1 + (i * 7919) % 20000;
        g.guardar("k" + std::to_string(i), texto(tamanho, char('a' + i % 26)));
        total += tamanho;
        guardados = i + 1;
        ASSERT_LE(g.bytes(), limite);
        ASSERT_EQ(g.achar("quente"), quente) << "depois de " << guardados;
    }
    std::size_t ficaram = 0;
    for (std::size_t i = 0; i < guardados; ++i)
        ficaram += g.achar("k" + std::to_string(i)) != nullptr;
    EXPECT_GT(ficaram, 0u);
    EXPECT_LT(ficaram, guardados / 5);
    // The last ones asked for are among those kept.
    EXPECT_NE(g.achar("k" + std::to_string(guardados - 1)), nullptr);
}

TEST(Guardadas, RespostaMaiorQueUmaParteNaoFica)
{
    RespostasGuardadas g(16 * 4096);
    g.guardar("grande", texto(8192, 'g'));
    EXPECT_EQ(g.achar("grande"), nullptr);
    EXPECT_EQ(g.bytes(), 0u);
    g.guardar("pequena", texto(1000, 'p'));
    EXPECT_NE(g.achar("pequena"), nullptr);
}

// Eight threads asking and keeping the same few keys: every answer found
// is the one made for its key.
TEST(Guardadas, MuitosFiosAoMesmoTempo)
{
    RespostasGuardadas g(256 * 1024);
    std::atomic<int> erradas{0}, achadas{0};
    std::vector<std::thread> fios;
    for (int f = 0; f < 8; ++f)
        fios.emplace_back([&, f] {
            for (int i = 0; i < 20000; ++i) {
                const int k = (i * 31 + f * 17) % 300;
                const std::string chave = "k" + std::to_string(k);
                if (const auto r = g.achar(chave)) {
                    achadas += 1;
                    if (*r != std::string(std::size_t(200 + k * 10), char('a' + k % 26)))
                        erradas += 1;
                } else {
                    g.guardar(chave, texto(std::size_t(200 + k * 10), char('a' + k % 26)));
                }
            }
        });
    for (std::thread& t : fios)
        t.join();
    EXPECT_EQ(erradas, 0);
    EXPECT_GT(achadas, 0);
    EXPECT_LE(g.bytes(), 256u * 1024);
}

std::string pesquisa(const std::string& mat, int tp = 0, int ap = 0)
{
    return "/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=" + std::to_string(tp)
           + "&ap=" + std::to_string(ap) + "&mat=" + mat + "&user=-77&timer=1";
}

Acervo comNome(const std::string& nome)
{
    teste::BancoDeTeste b;
    b.loterica("10", nome);
    b.bolao("10", {{0, "1"}}, 500);
    b.bolao("10", {{0, "1X2"}}, 700);
    return b.acervo();
}

TEST(Guardadas, CadaConjuntoComAsSuasEUmaSoParaOMesmoFiltro)
{
    const Acervo a = comNome("Casa Velha");
    const Resposta primeira = atender(a, pesquisa(teste::mat({{0, "1,"}})));
    ASSERT_NE(primeira.corpo.find("Casa Velha"), std::string::npos) << primeira.corpo;
    const std::size_t bytes = a.guardadas->bytes();
    EXPECT_GT(bytes, 0u);
    // Asked again, and asked with a tolerance that no mark uses: the same
    // filter, the same kept answer, nothing more kept.
    EXPECT_EQ(atender(a, pesquisa(teste::mat({{0, "1,"}}))).corpo, primeira.corpo);
    EXPECT_EQ(atender(a, pesquisa(teste::mat({{0, "1,"}}), 0, 3)).corpo, primeira.corpo);
    EXPECT_EQ(a.guardadas->bytes(), bytes);

    // Another set, as a reload brings it, and a copy of the first changed:
    // each answers from its own pools.
    const Acervo b = comNome("Casa Nova");
    EXPECT_EQ(b.guardadas->bytes(), 0u);
    const Resposta outra = atender(b, pesquisa(teste::mat({{0, "1,"}})));
    EXPECT_NE(outra.corpo.find("Casa Nova"), std::string::npos) << outra.corpo;
    Acervo copia = a;
    EXPECT_EQ(copia.guardadas->bytes(), 0u);
    copia.boloes.front().precoCota = 99900;
    EXPECT_NE(atender(copia, pesquisa(teste::mat({{0, "1,"}}))).corpo, primeira.corpo);
}

// Requests that differ in what their answer depends on, asked one after
// another of one set: each answer is the one a set that keeps nothing of
// the others gives, so no two of them share a kept answer.
TEST(Guardadas, PedidosDiferentesNaoSeConfundem)
{
    teste::BancoDeTeste b;
    b.loterica("10", "Casa Um");
    b.loterica("Casa", "Outra Casa");
    // Pools that miss none, one or both of two triples, and of two yellows.
    b.bolao("10", {{0, "1X2"}, {1, "1X2"}, {2, "X"}, {3, "2"}}, 500);
    b.bolao("10", {{0, "1"}, {1, "1X2"}, {2, "1X"}, {3, "12"}}, 600);
    b.bolao("Casa", {{0, "X"}, {1, "2"}, {2, "X"}, {3, "1"}}, 700);
    b.bolao("Casa", {{0, "X"}, {1, "2"}, {2, "1"}, {3, "1"}}, 800);
    b.concursoPassado(800, "11111111111111");
    const Acervo a = b.acervo();
    const std::string triplos = teste::mat({{0, "1,X,2,"}, {1, "1,X,2,"}});
    const std::string amarelos = teste::mat({{2, "XA"}, {3, "2A"}});
    const std::string alvos[] = {
        pesquisa(triplos, 0, 0),
        pesquisa(triplos, 1, 0),
        pesquisa(triplos, 2, 0),
        pesquisa(amarelos, 0, 0),
        pesquisa(amarelos, 0, 1),
        pesquisa(amarelos, 0, 2),
        pesquisa(teste::mat({{0, "1,1R"}})),
        pesquisa(teste::mat({{0, "1R"}})),
        pesquisa(teste::mat({})),
        "/PesquisarJogosPeloCdigo=Casa&user=-77&versao=%202.3",
        "/PesquisarJogosPeloCdigo=10&user=-77&versao=%202.3",
        "/loteca.php?PegarLoterica=x;Casa&versao=%202.3&phone=C&user=-77",
        "/loteca.php?PegarLoterica=x;10&versao=%202.3&phone=C&user=-77",
        "/controle.php?rankings=user=-77&nomeapp=ravelta_app&versao=%202.3",
        "/controle.php?rankings2=user=-77&nomeapp=ravelta_app&versao=%202.3",
        "/menupc&versao=%202.3&phone=C&timer=1",
    };
    std::vector<std::string> sozinhas;
    for (const std::string& alvo : alvos) {
        const Acervo limpa = a;  // a copy keeps nothing
        sozinhas.push_back(atender(limpa, alvo).corpo);
    }
    for (int volta = 0; volta < 2; ++volta)
        for (std::size_t i = 0; i < std::size(alvos); ++i)
            EXPECT_EQ(atender(a, alvos[i]).corpo, sozinhas[i]) << alvos[i];
    // Each tolerance changes these answers: the test would not see a key that drops one.
    for (const std::size_t i : {0u, 1u, 3u, 4u})
        EXPECT_NE(sozinhas[i], sozinhas[i + 1]) << alvos[i];
}

}  // namespace
