// Requests that try to make the HTTP layer lie or hold on: bodies that hold
// requests, pipelining, slow heads, a client address that opens too much,
// and a full house of connections.

#include "server/protocolo/atender.h"
#include "tests/server/apoio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Relogio = std::chrono::steady_clock;

const std::string concurso = "/menupc&versao=%202.3&phone=C&timer=1";
const std::string ranking = "/controle.php?rankings=user=-77&nomeapp=ravelta_app&versao=%202.3&phone=C&timer=1";
const std::string busca = "/PesquisarJogosPeloCdigo=sorte&user=-77&versao=%202.3&phone=C&timer=1";

std::string hexa(std::size_t n)
{
    static constexpr char digitos[] = "0123456789abcdef";
    std::string t;
    do {
        t.insert(t.begin(), digitos[n % 16]);
        n /= 16;
    } while (n > 0);
    return t;
}

// The head of a GET, without its last empty line.
std::string cabecaSemFim(const std::string& alvo)
{
    return "GET " + alvo + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
}

// Waits until the server has taken `n` connections: its threads may take
// those that arrive close together in either order on a loaded machine.
void esperarAbertas(servidor::ServidorHttp& http, unsigned n)
{
    for (const auto fim = Relogio::now() + 10s; http.contagem().abertas < n && Relogio::now() < fim;)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(http.contagem().abertas, n);
}

class Ataques : public testing::Test {
protected:
    static void SetUpTestSuite() { acervo_ = new servidor::Acervo(teste::acervoDemoPequeno()); }
    static void TearDownTestSuite()
    {
        delete acervo_;
        acervo_ = nullptr;
    }
    static std::string esperado(const std::string& alvo) { return servidor::atender(*acervo_, alvo).corpo; }

    static void esperarResposta(teste::Conexao& c, const std::string& alvo)
    {
        const auto r = c.receber();
        ASSERT_TRUE(r.has_value()) << "sem resposta a " << alvo;
        EXPECT_EQ(r->status, 200) << alvo;
        EXPECT_EQ(r->corpo, esperado(alvo)) << alvo;
    }

    // A house of 12 whose every request is unfinished, each having sent
    // `inicio`: a newcomer is served, the oldest gives its place, and the
    // others, sent `resto`, are still answered.
    static void casaCheiaCedeAMaisAntiga(const std::string& inicio, const std::string& resto,
                                         servidor::RegraDoOuvinte regra = {})
    {
        servidor::LimitesHttp limites;
        limites.regra = std::move(regra);
        limites.conexoes = 12;
        limites.conexoesPorEndereco = 0;
        servidor::RelogioManual relogio;  // nothing here is cut for being slow
        teste::ServidorDeTeste servidor(*acervo_, limites, &relogio);
        std::vector<std::unique_ptr<teste::Conexao>> lentas;
        for (unsigned i = 0; i < 12; ++i) {
            // An order by age as the server saw it, a millisecond apart.
            relogio.avancar(1ms);
            lentas.push_back(std::make_unique<teste::Conexao>(servidor.porta()));
            lentas.back()->enviar(inicio);
            ASSERT_NO_FATAL_FAILURE(esperarAbertas(servidor.http(), i + 1));
        }
        teste::Conexao nova(servidor.porta());
        nova.enviar(teste::pedidoGet(concurso));
        esperarResposta(nova, concurso);
        lentas.front()->enviar(resto);
        EXPECT_FALSE(lentas.front()->receber().has_value());
        for (std::size_t i = 1; i < lentas.size(); ++i) {
            lentas[i]->enviar(resto);
            esperarResposta(*lentas[i], busca);
        }
    }

    static inline servidor::Acervo* acervo_ = nullptr;
};

TEST_F(Ataques, CorpoQueContemUmPedidoNaoViraPedido)
{
    const std::string escondido = teste::pedidoGet(concurso);
    const std::string comTamanho = cabecaSemFim(busca) + "Content-Length: " + std::to_string(escondido.size())
                                   + "\r\n\r\n" + escondido;
    const std::string emPedacos = cabecaSemFim(busca) + "Transfer-Encoding: chunked\r\n\r\n" + hexa(escondido.size())
                                  + "\r\n" + escondido + "\r\n0\r\n\r\n";
    {
        // The players' port reads no body: refused at its head, and the
        // connection ends before what the body holds.
        teste::ServidorDeTeste servidor(*acervo_);
        for (const auto& [pedido, status] : {std::pair{comTamanho, 413}, std::pair{emPedacos, 411}}) {
            SCOPED_TRACE(pedido.substr(0, 120));
            teste::Conexao c(servidor.porta());
            ASSERT_TRUE(c.enviar(pedido + teste::pedidoGet(ranking)));
            const auto r = c.receber();
            ASSERT_TRUE(r.has_value());
            EXPECT_EQ(r->status, status);
            EXPECT_TRUE(c.encerradaPeloServidor());
        }
    }
    // A listener that takes bodies reads one whole and sets it aside: the
    // next request is the next one answered, not the one inside the body.
    servidor::LimitesHttp limites;
    limites.regra.corpoMaximo = 64 * 1024;
    teste::ServidorDeTeste servidor(*acervo_, limites);
    teste::Conexao c(servidor.porta());
    ASSERT_TRUE(c.enviar(comTamanho + teste::pedidoGet(ranking)));
    esperarResposta(c, busca);
    esperarResposta(c, ranking);
    c.enviar(teste::pedidoGet(ranking));
    esperarResposta(c, ranking);
}

TEST_F(Ataques, PedidosEmSequenciaNumSoEnvioTemRespostasNaOrdem)
{
    teste::ServidorDeTeste servidor(*acervo_);
    const std::vector<std::string> alvos = {busca, concurso, ranking, busca};
    std::string tudo;
    for (const std::string& a : alvos)
        tudo += teste::pedidoGet(a);
    enum class Envio { inteiro, aosPoucos, eFim };
    for (const Envio envio : {Envio::inteiro, Envio::aosPoucos, Envio::eFim}) {
        teste::Conexao c(servidor.porta());
        if (envio == Envio::aosPoucos) {
            // Cut across the requests' edges, as a network may deliver them.
            for (std::size_t i = 0; i < tudo.size(); i += 37)
                ASSERT_TRUE(c.enviar(tudo.substr(i, 37)));
        } else {
            ASSERT_TRUE(c.enviar(tudo));
        }
        // A client that says it has nothing more to send still gets every answer.
        if (envio == Envio::eFim)
            c.terminarEnvio();
        for (const std::string& a : alvos)
            esperarResposta(c, a);
        if (envio == Envio::eFim) {
            EXPECT_TRUE(c.encerradaPeloServidor());
        }
    }
}

TEST_F(Ataques, UmEnderecoNaoPassaDoSeuLimite)
{
    servidor::LimitesHttp limites;
    limites.conexoesPorEndereco = 8;
    teste::ServidorDeTeste servidor(*acervo_, limites);
    std::vector<std::unique_ptr<teste::Conexao>> suas;
    for (int i = 0; i < 8; ++i)
        suas.push_back(std::make_unique<teste::Conexao>(servidor.porta(), "127.0.0.10"));
    // The server's threads take connections side by side: the ninth must
    // come after it has taken the eight, or it may be counted before one of them.
    ASSERT_NO_FATAL_FAILURE(esperarAbertas(servidor.http(), 8));
    // One more from there is closed at once, unanswered.
    {
        teste::Conexao demais(servidor.porta(), "127.0.0.10");
        demais.enviar(teste::pedidoGet(concurso));
        EXPECT_FALSE(demais.receber().has_value());
    }
    // Everyone else is served, and so are the eight.
    teste::Conexao outro(servidor.porta(), "127.0.0.1");
    outro.enviar(teste::pedidoGet(concurso));
    esperarResposta(outro, concurso);
    suas.back()->enviar(teste::pedidoGet(ranking));
    esperarResposta(*suas.back(), ranking);
    // One of them goes: once the server has closed it, a place is free again for that address.
    suas.front().reset();
    ASSERT_TRUE(teste::esperarQue([&] { return servidor.http().contagem().abertas == 8; }));
    teste::Conexao nova(servidor.porta(), "127.0.0.10");
    nova.enviar(teste::pedidoGet(concurso));
    const auto r = nova.receber();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->corpo, esperado(concurso));
}

TEST_F(Ataques, CheioFechaPrimeiroAsConexoesOciosasMaisAntigas)
{
    servidor::LimitesHttp limites;
    limites.conexoes = 24;
    limites.conexoesPorEndereco = 0;
    limites.prazoPedido = 60s;  // nothing here is cut for being slow
    teste::ServidorDeTeste servidor(*acervo_, limites);

    // Twenty connections answered once and kept, the oldest first.
    std::vector<std::unique_ptr<teste::Conexao>> ociosas;
    for (unsigned i = 0; i < 20; ++i) {
        ociosas.push_back(std::make_unique<teste::Conexao>(servidor.porta()));
        ociosas.back()->enviar(teste::pedidoGet(concurso));
        esperarResposta(*ociosas.back(), concurso);
        // Idle from when the server finished the answer, which on a loaded
        // machine may come after the client has read it.
        for (const auto fim = Relogio::now() + 10s; servidor.http().contagem().atendidas <= i && Relogio::now() < fim;)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(servidor.http().contagem().atendidas, i + 1);
    }
    // Near the limit, room is made ahead of newcomers, below 90 %: each
    // newcomer below waits until the room made for the last is made, as a
    // client who comes later would find it. (A thread that owes closes it
    // has not yet made is passed over for the next, to spread a flood.)
    const auto salaFeita = [&] {
        ASSERT_TRUE(teste::esperarQue([&] { return servidor.http().contagem().abertas <= 21; }));
    };
    // Three in the middle of their heads.
    std::vector<std::unique_ptr<teste::Conexao>> aMeio;
    for (int i = 0; i < 3; ++i) {
        aMeio.push_back(std::make_unique<teste::Conexao>(servidor.porta()));
        aMeio.back()->enviar(cabecaSemFim(busca));
        ASSERT_TRUE(teste::esperarQue([&] { return teste::naFilaDoServidor(aMeio.back()->fd()) == std::size_t(0); }));
        ASSERT_NO_FATAL_FAILURE(salaFeita());
    }
    // Newcomers past the limit are let in and served, and stay.
    std::vector<std::unique_ptr<teste::Conexao>> novas;
    for (int i = 0; i < 5; ++i) {
        novas.push_back(std::make_unique<teste::Conexao>(servidor.porta()));
        novas.back()->enviar(teste::pedidoGet(ranking));
        esperarResposta(*novas.back(), ranking);
        ASSERT_NO_FATAL_FAILURE(salaFeita());
    }
    // The heads under way were left alone.
    for (auto& c : aMeio) {
        c->enviar("\r\n");
        esperarResposta(*c, busca);
    }
    // The room came from the idle ones, the longest idle first.
    const auto contagem = servidor.http().contagem();
    EXPECT_LE(contagem.abertas, 21u);
    EXPECT_GE(contagem.ociosasFechadas, 4u);
    EXPECT_EQ(contagem.recusadasNoLimite, 0u);
    std::string fechadas;
    bool umaAbertaAntes = false;
    for (std::size_t i = 0; i < ociosas.size(); ++i) {
        ociosas[i]->enviar(teste::pedidoGet(concurso));
        const bool fechada = !ociosas[i]->receber().has_value();
        fechadas += fechada ? 'x' : '.';
        EXPECT_FALSE(fechada && umaAbertaAntes)
            << "fechada uma ociosa mais nova que outra deixada aberta: " << fechadas;
        umaAbertaAntes = umaAbertaAntes || !fechada;
    }
    EXPECT_GE(std::count(fechadas.begin(), fechadas.end(), 'x'), 4) << fechadas;
}

TEST_F(Ataques, CheioSemOciosasCedeALugarDaCabecaMaisAntiga)
{
    // The one that had waited longest for its head gives its place.
    casaCheiaCedeAMaisAntiga(cabecaSemFim(busca), "\r\n");
}

}  // namespace

namespace {

// A head that announces a body which comes later, or never.
std::string cabecaDeCorpo(const std::string& alvo, std::size_t tamanho)
{
    return cabecaSemFim(alvo) + "Content-Length: " + std::to_string(tamanho) + "\r\n\r\n";
}

TEST_F(Ataques, CheioDeCorposLentosCedeALugarDoMaisAntigo)
{
    // The oldest unfinished body gives its place.
    casaCheiaCedeAMaisAntiga(cabecaDeCorpo(busca, 100) + std::string(10, 'a'), std::string(90, 'a'),
                             servidor::RegraDoOuvinte{{"GET", "HEAD"}, 64 * 1024});
}

}  // namespace
