// Reloading the store while it is served: clients see the old set or the new
// one, whole, never a failure; a load that fails keeps the old set; a store
// changed under the server is seen without being asked.

#include "server/http/atender.h"
#include "server/acervo/banco.h"
#include "server/demo/demo.h"
#include "server/http/escuta.h"
#include "server/acervo/recarga.h"
#include "server/http/servidor_http.h"
#include "tests/server/apoio.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::vector<std::string>& alvos()
{
    static const std::vector<std::string> a = [] {
        std::string vazio;
        for (int j = 0; j < 14; ++j)
            vazio += "CRLF";
        return std::vector<std::string>{
            "/menupc&versao=%202.3&phone=C&timer=1",
            "/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=1&ap=0&mat=1,X,2,CRLF" + vazio.substr(4)
                + "&user=-77&timer=1",
            "/PesquisarJogosPeloCdigo=sorte&user=-77&versao=%202.3&phone=C&timer=1",
            "/controle.php?rankings=user=-77&nomeapp=ravelta_app&versao=%202.3&phone=C&timer=1",
        };
    }();
    return a;
}

// Two stores told apart by every answer: the small demo from two seeds.
class ComDoisBancos : public testing::Test {
protected:
    void SetUp() override
    {
        pasta_ = fs::temp_directory_path()
            / ("quinvara-recarga-" + std::to_string(::getpid()) + "-"
               + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(pasta_);
        servido_ = (pasta_ / "servido.db").string();
        for (const auto& [nome, semente] : {std::pair{"a.db", 1u}, std::pair{"b.db", 2u}}) {
            servidor::Banco b((pasta_ / nome).string(), servidor::Banco::Modo::criar);
            servidor::gerarDemo(b, servidor::TamanhoDemo{40, 3000, 2, 300}, semente);
        }
        for (const char* nome : {"a.db", "b.db"}) {
            const auto acervo = servidor::carregarDoArquivo((pasta_ / nome).string());
            auto& respostas = nome[0] == 'a' ? respostasA_ : respostasB_;
            for (const std::string& alvo : alvos())
                respostas.push_back(servidor::atender(*acervo, alvo).corpo);
        }
        for (std::size_t i = 0; i < alvos().size(); ++i)
            ASSERT_NE(respostasA_[i], respostasB_[i]) << alvos()[i];
        colocar("a.db");
    }
    void TearDown() override { fs::remove_all(pasta_); }

    // Another file in the served one's place, in one step, as gerar-demo does.
    void colocar(const char* nome)
    {
        fs::copy_file(pasta_ / nome, servido_ + ".novo", fs::copy_options::overwrite_existing);
        fs::rename(servido_ + ".novo", servido_);
    }

    std::unique_ptr<servidor::Recarga> recarga(std::chrono::milliseconds intervalo = 1h)
    {
        return std::make_unique<servidor::Recarga>(
            servido_,
            [this](std::string t) {
                const std::lock_guard guarda(travaAvisos_);
                avisos_.push_back(std::move(t));
            },
            intervalo);
    }

    std::vector<std::string> avisos()
    {
        const std::lock_guard guarda(travaAvisos_);
        return avisos_;
    }

    // 'a', 'b', or '?' for an answer from neither.
    char deQual(std::size_t i, const teste::RespostaBruta& r) const
    {
        if (r.status != 200)
            return '?';
        return r.corpo == respostasA_[i] ? 'a' : r.corpo == respostasB_[i] ? 'b' : '?';
    }

    char perguntar(int porta, std::size_t i) const
    {
        teste::Conexao c(porta);
        c.enviar(teste::pedidoGet(alvos()[i]));
        const auto r = c.receber();
        return r ? deQual(i, *r) : '?';
    }

    fs::path pasta_;
    std::string servido_;
    std::vector<std::string> respostasA_, respostasB_;
    std::mutex travaAvisos_;
    std::vector<std::string> avisos_;
};

// The HTTP layer on a free port of 127.0.0.1, serving what the reload holds.
struct Servindo final {
    explicit Servindo(const servidor::AcervoServido& servido) : http(servido)
    {
        auto e = servidor::abrirEscuta("127.0.0.1", 0);
        porta = std::get<servidor::Escuta>(e).porta;
        http.iniciar(std::get<servidor::Escuta>(e).fd);
    }
    ~Servindo() { http.parar(); }
    servidor::ServidorHttp http;
    int porta = -1;
};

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
    for (std::uint64_t vez = 1; vez <= 5; ++vez) {
        std::this_thread::sleep_for(150ms);
        colocar(vez % 2 == 1 ? "b.db" : "a.db");
        r->pedir();
        ASSERT_TRUE(r->esperarTentativas(vez, 60s)) << "a recarga " << vez << " não terminou";
    }
    std::this_thread::sleep_for(150ms);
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
        b.executar("INSERT INTO loterica VALUES ('999999', 'Lotérica Vigia', 'Rua 1', 'Recife', 'PE', '(81) 1')");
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
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(r->tentativas(), 2u);
}

}  // namespace
