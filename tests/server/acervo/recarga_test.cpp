// Reloading the store while it is served: clients see the old set or the new
// one, whole, never a failure; a load that fails keeps the old set; a store
// changed under the server is seen without being asked.

#include "tests/server/acervo/dois_bancos.h"

#include <atomic>
#include <fstream>
#include <latch>
#include <thread>

namespace {

using namespace dois_bancos;

class Recarga : public ComDoisBancos {};
class RecargaQueFalha : public ComDoisBancos {};
class VigiaDoBanco : public ComDoisBancos {};

TEST_F(Recarga, DuzentosClientesDuranteCincoRecargas)
{
    constexpr int clientes = 200;
    auto r = recarga();
    Servindo s(r->servido());

    std::atomic<bool> parar = false;
    std::atomic<int> deA = 0, deB = 0, falhas = 0;
    std::mutex travaFalha;
    std::string primeiraFalha;
    std::vector<int> respondidos(clientes);
    std::latch prontos(clientes + 1);
    std::vector<std::thread> linhas;
    for (int n = 0; n < clientes; ++n)
        linhas.emplace_back([&, n] {
            std::optional<teste::Conexao> c;
            prontos.arrive_and_wait();
            for (std::size_t i = std::size_t(n); !parar; ++i) {
                const std::size_t k = i % alvos().size();
                std::string motivo;
                try {
                    if (!c)
                        c.emplace(s.porta);
                    c->enviar(teste::pedidoGet(alvos()[k]));
                    const auto resposta = c->receber();
                    const char qual = resposta ? deQual(k, *resposta) : '?';
                    if (qual == 'a')
                        ++deA;
                    else if (qual == 'b')
                        ++deB;
                    else
                        motivo = resposta ? "resposta de nenhum dos dois a " + alvos()[k] : "sem resposta";
                } catch (const std::exception& e) {
                    motivo = e.what();
                }
                if (!motivo.empty()) {
                    ++falhas;
                    const std::lock_guard guarda(travaFalha);
                    if (primeiraFalha.empty())
                        primeiraFalha = motivo;
                    return;
                }
                ++respondidos[std::size_t(n)];
            }
        });
    prontos.arrive_and_wait();
    // Between reloads, as many answers as there are clients.
    const auto maisRespostas = [&] {
        const int antes = deA + deB;
        ASSERT_TRUE(teste::esperarQue([&] { return deA + deB >= antes + clientes || falhas > 0; }, 60s));
    };
    for (std::uint64_t vez = 1; vez <= 5; ++vez) {
        maisRespostas();
        colocar(vez % 2 == 1 ? "b.db" : "a.db");
        r->pedir();
        ASSERT_TRUE(r->esperarTentativas(vez, 60s)) << "a recarga " << vez << " não terminou";
    }
    maisRespostas();
    parar = true;
    for (std::thread& t : linhas)
        t.join();

    std::printf("%d clientes durante 5 recargas: %d respostas do conjunto antigo, %d do novo\n", clientes, deA.load(),
                deB.load());
    EXPECT_EQ(falhas, 0) << primeiraFalha;
    EXPECT_GT(deA, 0);
    EXPECT_GT(deB, 0);
    EXPECT_EQ(std::count(respondidos.begin(), respondidos.end(), 0), 0) << "clientes nunca atendidos";
    // The last load put B in place, and B alone is served now.
    for (std::size_t i = 0; i < alvos().size(); ++i)
        EXPECT_EQ(perguntar(s.porta, i), 'b') << alvos()[i];
    const auto ditos = avisos();
    EXPECT_EQ(std::count_if(ditos.begin(), ditos.end(),
                            [](const std::string& a) { return a.starts_with("recarregado: "); }),
              5);
}

// Overwrites every page but the first, where the schema begins.
void corromper(const std::string& caminho)
{
    std::fstream f(caminho, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(0, std::ios::end);
    const auto tamanho = std::size_t(f.tellg());
    const std::string lixo(tamanho - 4096, '\xA5');
    f.seekp(4096);
    f.write(lixo.data(), std::streamsize(lixo.size()));
}

TEST_F(RecargaQueFalha, SeguemOsBoloesDeAntesEDizPorQue)
{
    auto r = recarga();
    Servindo s(r->servido());
    std::optional<servidor::Banco> trava;
    struct Caso final {
        const char* nome;
        std::function<void()> estragar;
        std::function<void()> consertar;
    };
    const Caso casos[] = {
        {"corrompido",
         [&] {
             fs::copy_file(pasta_ / "b.db", pasta_ / "c.db", fs::copy_options::overwrite_existing);
             corromper((pasta_ / "c.db").string());
             colocar("c.db");
         },
         [&] { colocar("a.db"); }},
        {"sem banco nenhum",
         [&] {
             std::ofstream(pasta_ / "texto.db") << "codigo_loterica;preco_cota\n210008;12,50\n";
             colocar("texto.db");
         },
         [&] { colocar("a.db"); }},
        {"ausente", [&] { fs::remove(servido_); }, [&] { colocar("a.db"); }},
        {"travado por quem escreve",
         [&] {
             colocar("b.db");
             trava.emplace(servido_, servidor::Banco::Modo::escrita);
             trava->executar("BEGIN EXCLUSIVE");
         },
         [&] {
             trava->executar("ROLLBACK");
             trava.reset();
             colocar("a.db");
         }},
    };
    std::uint64_t tentativas = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        caso.estragar();
        r->pedir();
        ASSERT_TRUE(r->esperarTentativas(++tentativas, 60s));
        const std::string dito = avisos().back();
        EXPECT_TRUE(dito.starts_with("a recarga falhou; seguem os bolões de antes: ")) << dito;
        EXPECT_GT(dito.size(), std::string("a recarga falhou; seguem os bolões de antes: ").size() + 5) << dito;
        for (std::size_t i = 0; i < alvos().size(); ++i)
            EXPECT_EQ(perguntar(s.porta, i), 'a') << alvos()[i];
        caso.consertar();
    }
    // A good store, and the next load takes it.
    colocar("b.db");
    r->pedir();
    ASSERT_TRUE(r->esperarTentativas(++tentativas, 60s));
    EXPECT_TRUE(avisos().back().starts_with("recarregado: ")) << avisos().back();
    EXPECT_EQ(perguntar(s.porta, 0), 'b');
}

TEST_F(VigiaDoBanco, ArquivoTrocadoOuEscritoERelidoSemPedido)
{
    auto r = recarga(100ms);
    Servindo s(r->servido());
    // Another file in its place.
    colocar("b.db");
    ASSERT_TRUE(r->esperarTentativas(1, 30s));
    EXPECT_EQ(perguntar(s.porta, 0), 'b');
    EXPECT_EQ(avisos().front(), "recarregando " + servido_ + " (o arquivo mudou)");

    // A write committed to it, as an import makes.
    const std::string detalhes = "/loteca.php?PegarLoterica=linha%3B999999&versao=%202.3&phone=C&user=-77&timer=1";
    {
        teste::Conexao c(s.porta);
        c.enviar(teste::pedidoGet(detalhes));
        ASSERT_EQ(c.receber()->corpo, "");
    }
    {
        servidor::Banco b(servido_, servidor::Banco::Modo::escrita);
        b.executar("INSERT INTO loterica (codigo, nome, endereco, cidade, uf, telefone) "
                   "VALUES ('999999', 'Lotérica Vigia', 'Rua 1', 'Recife', 'PE', '(81) 1')");
    }
    ASSERT_TRUE(r->esperarTentativas(2, 30s));
    teste::Conexao c(s.porta);
    c.enviar(teste::pedidoGet(detalhes));
    EXPECT_TRUE(c.receber()->corpo.starts_with("Lotérica Vigia\r\nCódigo: 999999\r\n"));

    // A write given up, and a read: nothing new to load.
    {
        servidor::Banco b(servido_, servidor::Banco::Modo::escrita);
        b.executar("BEGIN");
        b.executar("DELETE FROM loterica WHERE codigo = '999999'");
        b.executar("ROLLBACK");
        servidor::Banco leitura(servido_, servidor::Banco::Modo::leitura);
        leitura.preparar("SELECT count(*) FROM bolao").passo();
    }
    // Two more looks: the second began after all of that, and loaded nothing.
    const std::uint64_t vistas = r->vistorias();
    ASSERT_TRUE(r->esperarVistorias(vistas + 2, 30s));
    EXPECT_EQ(r->tentativas(), 2u);
}

}  // namespace
