// What the transport itself says and does, whatever the handler: how a
// connection goes on, HEAD's answer, the handler's type and fields, the
// turn a pipelining client gets, what an idle connection holds, what the
// house keeps of refusals, and how many threads serve.

#include "tests/server/apoio.h"
#include "tests/server/http/atendente_de_teste.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include <sched.h>

namespace {

using namespace std::chrono_literals;

std::string campo(const teste::RespostaBruta& r, const std::string& nome)
{
    const auto c = r.cabecalhos.find(nome);
    return c == r.cabecalhos.end() ? "(nenhum)" : c->second;
}

TEST(Transporte, CadaVersaoOuveComoAConexaoSegue)
{
    teste::AtendenteDeTeste atendente;
    teste::TransporteDeTeste t(atendente);
    struct Caso final {
        std::string pedido;
        std::string connection;  // what the answer says
        bool segue;              // and whether a second request is answered on it
    };
    const Caso casos[] = {
        {"GET /a HTTP/1.1\r\nHost: a\r\n\r\n", "(nenhum)", true},
        {"GET /a HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", "close", false},
        // An HTTP/1.0 client waits for the close unless told the connection is kept.
        {"GET /a HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", "Keep-Alive", true},
        {"GET /a HTTP/1.0\r\nConnection: Keep-Alive, Foo\r\n\r\n", "Keep-Alive", true},
        {"GET /a HTTP/1.0\r\n\r\n", "close", false},
        {"GET /a HTTP/1.0\r\nConnection: keep-alive, close\r\n\r\n", "close", false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(testing::PrintToString(caso.pedido));
        teste::Conexao c(t.porta());
        c.enviar(caso.pedido);
        const auto r = c.receber();
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->corpo, "ok /a\r\n");
        EXPECT_EQ(campo(*r, "connection"), caso.connection);
        c.enviar(caso.pedido);
        if (caso.segue) {
            const auto segunda = c.receber();
            ASSERT_TRUE(segunda.has_value()) << "a conexão não seguiu";
            EXPECT_EQ(segunda->corpo, "ok /a\r\n");
        } else {
            EXPECT_TRUE(c.encerradaDepoisDeDescartar());
            EXPECT_TRUE(teste::encerradaPeloServidor(c.fd()));
        }
    }
}

TEST(Transporte, HeadDizOTamanhoSemMandarOCorpo)
{
    const std::string corpo = std::string(5000, 'x') + "\r\n";
    // The body the handler built, and one kept for every request that asks the same.
    for (const bool guardado : {false, true}) {
        SCOPED_TRACE(guardado ? "corpo guardado" : "corpo próprio");
        teste::AtendenteDeTeste atendente;
        const auto mantido = std::make_shared<const std::string>(corpo);
        atendente.responder = [&](const servidor::PedidoHttp&) {
            servidor::Resposta r{200, guardado ? std::string() : corpo};
            if (guardado)
                r.guardado = mantido;
            return r;
        };
        teste::TransporteDeTeste t(atendente);
        teste::Conexao c(t.porta());
        // Pipelined: a body after the HEAD's answer would be read as the next answer's start.
        c.enviar("HEAD /a HTTP/1.1\r\nHost: a\r\n\r\nGET /a HTTP/1.1\r\nHost: a\r\n\r\n");
        const auto cabeca = c.receber(true);
        ASSERT_TRUE(cabeca.has_value());
        EXPECT_EQ(cabeca->status, 200);
        EXPECT_EQ(campo(*cabeca, "content-length"), "5002");
        EXPECT_EQ(cabeca->corpo, "");
        const auto inteira = c.receber();
        ASSERT_TRUE(inteira.has_value());
        EXPECT_EQ(inteira->corpo, corpo);
        EXPECT_EQ(c.lidos(), "") << "bytes after the HEAD's answer: its body was sent";
        EXPECT_EQ(*mantido, corpo) << "the kept answer changed by being sent";
    }
}

TEST(Transporte, TipoECamposDoAtendenteVaoNaCabeca)
{
    teste::AtendenteDeTeste atendente;
    teste::TransporteDeTeste t(atendente);
    struct Caso final {
        const char* nome;
        servidor::Resposta resposta;
        int status;
        std::map<std::string, std::string> esperados;  // "(nenhum)" for a field that must not be there
    };
    const Caso casos[] = {
        {"texto, como sempre",
         {200, "a\r\n", {}, {}},
         200,
         {{"content-type", "text/plain; charset=utf-8"}, {"content-length", "3"}}},
        {"outro tipo e campos",
         {429, "devagar\r\n", "text/csv; charset=utf-8", {{"Retry-After", "5"}, {"X-Um", "1"}}},
         429,
         {{"content-type", "text/csv; charset=utf-8"}, {"retry-after", "5"}, {"x-um", "1"}}},
        {"sem conteúdo", {204, "", {}, {}}, 204, {{"content-type", "(nenhum)"}, {"content-length", "(nenhum)"}}},
        // Anything that would split the head or say the length twice is the handler's fault.
        {"campo com CR LF",
         {200, "a\r\n", {}, {{"X-A", "1\r\nSet-Cookie: b=2"}}},
         500,
         {{"set-cookie", "(nenhum)"}, {"x-a", "(nenhum)"}}},
        {"tipo com LF", {200, "a\r\n", "text/plain\nX-B: 2", {}}, 500, {{"x-b", "(nenhum)"}}},
        {"nome que não é token", {200, "a\r\n", {}, {{"X A", "1"}}}, 500, {}},
        {"um tamanho a mais", {200, "a\r\n", {}, {{"content-length", "1"}}}, 500, {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        atendente.responder = [&](const servidor::PedidoHttp&) { return caso.resposta; };
        teste::Conexao c(t.porta());
        c.enviar("GET /a HTTP/1.1\r\nHost: a\r\n\r\n");
        const auto r = c.receber(caso.status == 204);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->status, caso.status);
        for (const auto& [nome, valor] : caso.esperados)
            EXPECT_EQ(campo(*r, nome), valor) << nome;
        if (caso.status == 500) {
            EXPECT_EQ(r->corpo, "erro interno do servidor\r\n");
        }
    }
}

TEST(Transporte, QuemEncadeiaSemFimCedeAVezAOutroDoMesmoFio)
{
    teste::AtendenteDeTeste atendente;
    servidor::LimitesHttp limites;
    limites.fios = 1;  // both clients on the one thread
    teste::TransporteDeTeste t(atendente, limites);
    teste::Conexao a(t.porta()), b(t.porta());
    ASSERT_TRUE(teste::esperarQue([&] { return t.http().contagem().abertas == 2; }));
    // The thread is held inside the first request of A while A's next
    // requests and B's one arrive, so that all of them wait together.
    atendente.segurar("/a0");
    ASSERT_TRUE(a.enviar(teste::pedidoGet("/a0")));
    ASSERT_TRUE(atendente.esperarSegurando());
    std::string muitos;
    constexpr int quantos = 400;
    for (int i = 1; i <= quantos; ++i)
        muitos += teste::pedidoGet("/a" + std::to_string(i));
    const std::string deB = teste::pedidoGet("/b");
    ASSERT_TRUE(a.enviar(muitos));
    ASSERT_TRUE(b.enviar(deB));
    ASSERT_TRUE(teste::esperarQue([&] {
        return teste::naFilaDoServidor(a.fd()) == muitos.size() && teste::naFilaDoServidor(b.fd()) == deB.size();
    })) << "os pedidos não chegaram ao servidor";
    atendente.soltar();
    ASSERT_TRUE(atendente.esperarVistos(quantos + 2));
    const auto vistos = atendente.vistos();
    const auto b_ = std::find_if(vistos.begin(), vistos.end(), [](const auto& v) { return v.alvo == "/b"; });
    ASSERT_NE(b_, vistos.end());
    // A gets its turn of 16 answers, then B its one.
    EXPECT_LE(b_ - vistos.begin(), 16) << "B esperou " << b_ - vistos.begin() << " respostas de A";
    const auto r = b.receber();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->corpo, "ok /b\r\n");
}

TEST(Transporte, OciosaNaoGuardaNadaDoPedido)
{
    // Kept connections that were answered hold none of a request's buffers;
    // one with half a head, and one whose answer waits in the handler, do.
    teste::AtendenteDeTeste atendente;
    atendente.segurar("/segura");
    teste::TransporteDeTeste t(atendente);
    const auto comMemoria = [&] { return t.http().contagem().comMemoriaDePedido; };
    std::vector<std::unique_ptr<teste::Conexao>> ociosas;
    for (int i = 0; i < 8; ++i) {
        ociosas.push_back(std::make_unique<teste::Conexao>(t.porta()));
        ociosas.back()->enviar(teste::pedidoGet("/a"));
        ASSERT_TRUE(ociosas.back()->receber().has_value());
    }
    ASSERT_TRUE(teste::esperarQue([&] { return t.http().contagem().atendidas == 8; }));
    EXPECT_TRUE(teste::esperarQue([&] { return comMemoria() == 0; }))
        << comMemoria() << " de 8 conexões ociosas guardam o que um pedido usou";

    teste::Conexao metade(t.porta());
    metade.enviar("GET /a HTTP/1.1\r\nHost: a\r\n");
    teste::Conexao segura(t.porta());
    segura.enviar(teste::pedidoGet("/segura"));
    ASSERT_TRUE(atendente.esperarSegurando("/segura"));
    EXPECT_TRUE(teste::esperarQue([&] { return comMemoria() == 2; })) << comMemoria() << " em vez de 2";
    atendente.soltar();
    ASSERT_TRUE(segura.receber().has_value());
    metade.enviar("\r\n");
    ASSERT_TRUE(metade.receber().has_value());
    EXPECT_TRUE(teste::esperarQue([&] { return comMemoria() == 0; })) << comMemoria() << " depois das respostas";
}

TEST(Transporte, RecusasNaoDeixamRastroNaTabelaDeEnderecos)
{
    // Four readers that take nothing of answers too big for the sockets: the
    // house is full, and every one of its connections is at work.
    teste::AtendenteDeTeste atendente;
    atendente.responder = [](const servidor::PedidoHttp&) {
        return servidor::Resposta{200, std::string(16 << 20, 'x'), {}, {}};
    };
    servidor::RelogioManual relogio;  // nobody is cut for being slow
    servidor::LimitesHttp limites;
    limites.conexoes = 4;
    limites.conexoesPorEndereco = 1;
    teste::TransporteDeTeste t(atendente, limites, &relogio);
    std::vector<std::unique_ptr<teste::Conexao>> lentas;
    for (int i = 0; i < 4; ++i) {
        lentas.push_back(std::make_unique<teste::Conexao>(t.porta(), ("127.0.9." + std::to_string(i + 1)).c_str()));
        lentas.back()->enviar(teste::pedidoGet("/grande"));
        ASSERT_TRUE(teste::esperarQue([&] { return t.http().contagem().comRespostaRetida == unsigned(i + 1); }));
    }
    // Refused: past an address's share, and at the limit with nothing to close.
    {
        teste::Conexao outra(t.porta(), "127.0.9.1");
        outra.enviar(teste::pedidoGet("/a"));
        EXPECT_FALSE(outra.receber().has_value());
    }
    for (int i = 0; i < 30; ++i) {
        teste::Conexao nova(t.porta(), ("127.0.10." + std::to_string(i + 1)).c_str());
        nova.enviar(teste::pedidoGet("/a"));
        EXPECT_FALSE(nova.receber().has_value());
    }
    const auto c = t.http().contagem();
    EXPECT_EQ(c.recusadasNoLimite, 30u);
    EXPECT_EQ(c.enderecos, 4u) << "a tabela guardou endereços recusados";
    EXPECT_EQ(c.abertas, 4u);
}

}  // namespace

namespace {

TEST(Transporte, CasaCheiaLeOQueChegouAntesDeFecharAMaisAntiga)
{
    // One thread and a house of three, idle in the order V, A, B. A
    // newcomer takes the place of the oldest idle one, V, whose next
    // request comes after the close was asked for and before it is done:
    // that request is answered, and another connection goes instead.
    teste::AtendenteDeTeste atendente;
    servidor::LimitesHttp limites;
    limites.fios = 1;
    limites.conexoes = 3;
    limites.conexoesPorEndereco = 0;
    limites.percentualCheio = 100;    // room is made for the newcomer only
    servidor::RelogioManual relogio;  // a millisecond between each, and nobody cut for time
    teste::TransporteDeTeste t(atendente, limites, &relogio);
    std::vector<std::unique_ptr<teste::Conexao>> c;
    for (unsigned i = 0; i < 3; ++i) {
        relogio.avancar(1ms);
        c.push_back(std::make_unique<teste::Conexao>(t.porta()));
        c.back()->enviar(teste::pedidoGet("/" + std::to_string(i)));
        ASSERT_TRUE(c.back()->receber().has_value());
        ASSERT_TRUE(teste::esperarQue([&] { return t.http().contagem().atendidas == i + 1; }));
    }
    teste::Conexao &v = *c[0], &a = *c[1], &b = *c[2];
    atendente.segurar("/a");
    atendente.segurar("/b");
    relogio.avancar(1ms);
    // The thread held inside A's request while the newcomer and B's request wait.
    ASSERT_TRUE(a.enviar(teste::pedidoGet("/a")));
    ASSERT_TRUE(atendente.esperarSegurando("/a"));
    teste::Conexao nova(t.porta());
    ASSERT_TRUE(teste::esperarQue([&] { return teste::naFilaDeAceitar(nova.fd()); }));
    const std::string deB = teste::pedidoGet("/b");
    ASSERT_TRUE(b.enviar(deB));
    ASSERT_TRUE(teste::esperarQue([&] { return teste::naFilaDoServidor(b.fd()) == deB.size(); }));
    // The newcomer is taken in and V asked to go; the thread is then held in B's request.
    atendente.soltar("/a");
    ASSERT_TRUE(atendente.esperarSegurando("/b"));
    const std::string deV = teste::pedidoGet("/v");
    ASSERT_TRUE(v.enviar(deV));
    ASSERT_TRUE(teste::esperarQue([&] { return teste::naFilaDoServidor(v.fd()) == deV.size(); }));
    atendente.soltar("/b");

    const auto r = v.receber();
    ASSERT_TRUE(r.has_value()) << "o pedido que chegou antes do fechamento se perdeu";
    EXPECT_EQ(r->corpo, "ok /v\r\n");
    for (auto [conexao, corpo] : {std::pair{&a, "ok /a\r\n"}, std::pair{&b, "ok /b\r\n"}}) {
        const auto resposta = conexao->receber();
        ASSERT_TRUE(resposta.has_value());
        EXPECT_EQ(resposta->corpo, corpo);
    }
    nova.enviar(teste::pedidoGet("/nova"));
    ASSERT_TRUE(nova.receber().has_value());
    const auto contagem = t.http().contagem();
    EXPECT_EQ(contagem.ociosasFechadas, 1u);
    EXPECT_EQ(contagem.abertas, 3u);
    EXPECT_TRUE(teste::esperarQue([&] { return teste::encerradaPeloServidor(a.fd()); }))
        << "fechada outra que não a ociosa mais antiga depois de V";
}

}  // namespace

// One thread a core the process may run on, not a core the machine has.
TEST(Transporte, UmFioPorNucleoQueOProcessoPodeUsar)
{
    cpu_set_t todos;
    ASSERT_EQ(sched_getaffinity(0, sizeof todos, &todos), 0);
    std::vector<int> nucleos;
    for (int n = 0; n < CPU_SETSIZE; ++n)
        if (CPU_ISSET(n, &todos))
            nucleos.push_back(n);
    struct Caso final {
        std::size_t quantos;  // cores allowed
        unsigned fios;        // threads expected
    };
    const Caso casos[] = {{1, 2}, {3, 3}, {nucleos.size(), unsigned(std::clamp<std::size_t>(nucleos.size(), 2, 64))}};
    for (const Caso& caso : casos) {
        if (caso.quantos > nucleos.size())
            continue;  // a smaller machine than the case
        SCOPED_TRACE(std::to_string(caso.quantos) + " núcleos");
        unsigned visto = 0;
        // On a thread of its own: the affinity set is the thread's, gone with it.
        std::thread([&] {
            cpu_set_t alguns;
            CPU_ZERO(&alguns);
            for (std::size_t i = 0; i < caso.quantos; ++i)
                CPU_SET(nucleos[i], &alguns);
            ASSERT_EQ(sched_setaffinity(0, sizeof alguns, &alguns), 0);
            visto = servidor::fiosDe(servidor::LimitesHttp{});
        }).join();
        EXPECT_EQ(visto, caso.fios);
    }
    servidor::LimitesHttp dados;
    dados.fios = 7;
    EXPECT_EQ(servidor::fiosDe(dados), 7u) << "a count given is kept";
}
