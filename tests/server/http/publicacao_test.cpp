// The shops' listener beside the players' port, as the transport serves it:
// bodies and fields carried whole to its handler, bodies held within their
// own cap, threads of its own, and a players' port that never takes a
// publication.

#include "server/http/resposta_http.h"
#include "tests/server/apoio.h"
#include "tests/server/http/atendente_de_teste.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <random>

namespace {

using namespace std::chrono_literals;

// Writes HTTP requests by hand and sends them over loopback sockets to a transport with two ports,
// each with its own handler. Every test declares the handlers jogadores and publicacao before the
// transport, so they are destroyed after it. A client connects to porta() for the first or
// portaDoOutro() for the second, then the test checks the reply, what each handler recorded in
// vistos(), and in places the counters of contagemDoOutro(). Server threads change those records
// and counters, so the tests wait for a value before building on it.
std::string cabecaDeEnvio(const std::string& metodo, const std::string& alvo, std::size_t tamanho,
                          const std::string& mais = "")
{
    // The length is only declared: the caller appends the body, so a test can send the head alone
    // or part of a body. Whatever goes in mais must be whole lines, each ending in CRLF, because
    // Content-Length follows it directly.
    return metodo + " " + alvo + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer chave-de-teste\r\n"
           + "Content-Type: text/csv\r\n" + mais + "Content-Length: " + std::to_string(tamanho) + "\r\n\r\n";
}

std::string bytesQuaisquer(std::size_t n)
{
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 sorte(29);
    std::string t(n, '\0');
    // Any byte value may occur, NUL, CR and LF included, so a body treated as text or cut at a
    // line end would not compare equal.
    for (char& c : t)
        c = char(sorte() & 0xFF);
    return t;
}

std::string campoVisto(const teste::AtendenteDeTeste::Visto& v, const std::string& nome)
{
    // Names are compared exactly and the first match wins, so callers ask for them in lower case.
    for (const auto& [n, valor] : v.campos)
        if (n == nome)
            return valor;
    return "(nenhum)";
}

TEST(OuvinteDePublicacao, CorpoECamposChegamInteirosAoSeuAtendente)
{
    teste::AtendenteDeTeste jogadores, publicacao;
    teste::TransporteDeTeste t(jogadores, {}, nullptr, &publicacao);
    // 3 MiB is 3,145,728 bytes, which the loop below sends as 31 pieces of 100,000 and a last one
    // of 45,728.
    const std::string corpo = bytesQuaisquer(3 << 20);
    struct Caso final {
        std::string pedido;  // head, then what follows it
        std::string metodo;
        std::string corpo;
        bool continuar;  // the client waits for 100 Continue before the body
    };
    const Caso casos[] = {
        {cabecaDeEnvio("PUT", "/lotericas/210008/boloes", corpo.size()), "PUT", corpo, false},
        {cabecaDeEnvio("PUT", "/lotericas/210008/boloes", corpo.size(), "Expect: 100-continue\r\n"), "PUT", corpo,
         true},
        {"GET /lotericas/210008/boloes HTTP/1.1\r\nHost: a\r\nAuthorization: Bearer chave-de-teste\r\n\r\n", "GET", "",
         false},
        {"DELETE /lotericas/210008/boloes HTTP/1.1\r\nHost: a\r\nAuthorization: Bearer chave-de-teste\r\n\r\n",
         "DELETE", "", false},
    };
    std::size_t vistos = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.pedido.substr(0, caso.pedido.find("\r\n")));
        teste::Conexao c(t.portaDoOutro());
        ASSERT_TRUE(c.enviar(caso.pedido));
        if (caso.continuar) {
            // Sized to the interim reply exactly, so that no byte of the final answer is taken
            // from the socket before receber() reads it.
            std::string lido(std::string_view(servidor::continuar100).size(), '\0');
            for (std::size_t n = 0; n < lido.size();) {
                const ssize_t r = ::recv(c.fd(), lido.data() + n, lido.size() - n, 0);
                // A read may bring only part of the reply, hence the loop; zero or an error fails
                // the test at once instead of looping forever.
                ASSERT_GT(r, 0) << "sem 100 Continue";
                n += std::size_t(r);
            }
            EXPECT_EQ(lido, servidor::continuar100);
        }
        // In pieces, as a slow line brings it.
        for (std::size_t i = 0; i < caso.corpo.size(); i += 100'000)
            ASSERT_TRUE(c.enviar(std::string_view(caso.corpo).substr(i, 100'000)));
        const auto r = c.receber();
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->status, 200);
        // The handler is shared by all the cases, so the count to wait for grows by one each time
        // and back() is the current case's request.
        ASSERT_TRUE(publicacao.esperarVistos(++vistos));
        const auto v = publicacao.vistos().back();
        EXPECT_EQ(v.metodo, caso.metodo);
        EXPECT_EQ(v.alvo, "/lotericas/210008/boloes");
        EXPECT_EQ(v.endereco, "127.0.0.1");
        // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not megabytes of
        // binary.
        EXPECT_TRUE(v.corpo == caso.corpo) << v.corpo.size() << " bytes de " << caso.corpo.size();
        EXPECT_EQ(campoVisto(v, "authorization"), "Bearer chave-de-teste");
        EXPECT_EQ(campoVisto(v, "host"), caso.metodo == "PUT" ? "127.0.0.1" : "a");
    }
    EXPECT_TRUE(jogadores.vistos().empty());
    EXPECT_EQ(t.http().contagemDoOutro().corposRetidos, 0u);
}

TEST(OuvinteDePublicacao, APortaDosJogadoresNuncaRecebeUmaPublicacao)
{
    teste::AtendenteDeTeste jogadores, publicacao;
    teste::TransporteDeTeste t(jogadores, {}, nullptr, &publicacao);
    const std::string pedidos[] = {
        cabecaDeEnvio("PUT", "/lotericas/210008/boloes", 3) + "a;b",
        cabecaDeEnvio("PUT", "/lotericas/210008/boloes", 0),
        "DELETE /lotericas/210008/boloes HTTP/1.1\r\nHost: a\r\nAuthorization: Bearer chave-de-teste\r\n\r\n",
        "POST /lotericas/210008/boloes HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\n\r\na;b",
    };
    for (const std::string& pedido : pedidos) {
        SCOPED_TRACE(pedido.substr(0, pedido.find("\r\n")));
        teste::Conexao c(t.porta());
        c.enviar(pedido);
        const auto r = c.receber();
        ASSERT_TRUE(r.has_value());
        EXPECT_GE(r->status, 400);
        EXPECT_TRUE(c.encerradaDepoisDeDescartar());
    }
    // Neither handler may see the request: it is refused, not passed across to the other listener.
    EXPECT_TRUE(jogadores.vistos().empty());
    EXPECT_TRUE(publicacao.vistos().empty());
}

TEST(OuvinteDePublicacao, CorposAlemDoTetoRecusadosAntesDeLidos)
{
    teste::AtendenteDeTeste jogadores, publicacao;
    servidor::LimitesHttp limites = servidor::limitesDaPublicacao();
    // The total for all bodies together is 2,097,152 bytes. The first upload takes 1,572,864 of
    // them and leaves 524,288, too little for the 1,048,576 of the 503 case.
    limites.corposMaximo = 2 << 20;
    teste::TransporteDeTeste t(jogadores, {}, nullptr, &publicacao, limites);
    const std::size_t meio = 1536 * 1024;
    // One upload under way holds its room from its head on.
    teste::Conexao primeira(t.portaDoOutro());
    ASSERT_TRUE(primeira.enviar(cabecaDeEnvio("PUT", "/a", meio) + std::string(1000, 'a')));
    // Only 1000 bytes of the body were sent, yet the whole declared length must count as held.
    // Without this wait a later upload could claim the room first.
    ASSERT_TRUE(teste::esperarQue([&] { return t.http().contagemDoOutro().corposRetidos == meio; }));
    struct Caso final {
        std::size_t tamanho;
        int status;
    };
    // What does not fit beside it waits for nothing; past the largest body, the reader refuses it.
    for (const Caso caso : {Caso{1 << 20, 503}, Caso{(16 << 20) + 1, 413}}) {
        SCOPED_TRACE(caso.tamanho);
        teste::Conexao c(t.portaDoOutro());
        // Only the head is sent, so the refusal has to come from the declared length alone.
        ASSERT_TRUE(c.enviar(cabecaDeEnvio("PUT", "/b", caso.tamanho)));
        const auto r = c.receber();
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->status, caso.status);
        if (caso.status == 503) {
            EXPECT_EQ(r->cabecalhos.count("retry-after"), 1u);
        }
        EXPECT_EQ(r->cabecalhos.count("connection") ? r->cabecalhos.at("connection") : "", "close");
        EXPECT_TRUE(c.encerradaDepoisDeDescartar());
    }
    // With the 1000 bytes already sent, this completes the declared length.
    ASSERT_TRUE(primeira.enviar(std::string(meio - 1000, 'a')));
    const auto r = primeira.receber();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->status, 200);
    // Its room is given back with its answer: the next one fits.
    ASSERT_TRUE(teste::esperarQue([&] { return t.http().contagemDoOutro().corposRetidos == 0; }));
    teste::Conexao depois(t.portaDoOutro());
    // The same size that got 503 above, now accepted because the total is free again.
    ASSERT_TRUE(depois.enviar(cabecaDeEnvio("PUT", "/c", 1 << 20) + std::string(1 << 20, 'c')));
    const auto d = depois.receber();
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->status, 200);
    ASSERT_TRUE(publicacao.esperarVistos(2));
    // Just /a and /c: the refused uploads to /b never reached the handler.
    EXPECT_EQ(publicacao.vistos().size(), 2u);
}

TEST(OuvinteDePublicacao, PublicacaoDemoradaNaoAtrasaOsJogadores)
{
    teste::AtendenteDeTeste jogadores, publicacao;
    teste::TransporteDeTeste t(jogadores, {}, nullptr, &publicacao);
    // As many uploads held inside the handler as the listener has threads.
    publicacao.segurar("/demorada");
    std::vector<std::unique_ptr<teste::Conexao>> demoradas;
    for (unsigned i = 0; i < servidor::limitesDaPublicacao().fios; ++i) {
        demoradas.push_back(std::make_unique<teste::Conexao>(t.portaDoOutro()));
        demoradas.back()->enviar(cabecaDeEnvio("PUT", "/demorada", 3) + "a;b");
    }
    // The players' requests must start only once the uploads are held, or they could be answered
    // before there was anything to delay them.
    ASSERT_TRUE(publicacao.esperarSegurando());
    for (int i = 0; i < 20; ++i) {
        teste::Conexao c(t.porta());
        c.enviar(teste::pedidoGet("/menupc"));
        const auto r = c.receber();
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->corpo, "ok /menupc\r\n");
    }
    // Released before the uploads' answers are read, since those cannot come while the handler
    // holds them.
    publicacao.soltar();
    for (auto& c : demoradas) {
        const auto r = c->receber();
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->status, 200);
    }
}

}  // namespace
