// The reading of requests off a connection's bytes, without a socket: what
// each sequence of bytes is read as, and that it is read the same however
// the client's bytes are cut into pieces.

#include "server/http/leitura.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using servidor::LeitorDePedidos;

constexpr std::size_t cabecaMaxima = 1024, corpoMaximo = 64;

// What a connection does with its bytes, piece by piece, as the server's
// does: "GET /a" for a request whole, "100" for a wait on Continue,
// "recusa 400" for a refusal (after which nothing more is read).
std::vector<std::string> lerEmPedacos(const std::vector<std::string>& pedacos)
{
    LeitorDePedidos leitor(cabecaMaxima, corpoMaximo);
    std::vector<std::string> eventos;
    std::string guardado;
    for (const std::string& pedaco : pedacos) {
        guardado += pedaco;
        for (;;) {
            const LeitorDePedidos::Passo p = leitor.ler(guardado);
            guardado.erase(0, p.consumidos);
            if (p.tipo == LeitorDePedidos::Tipo::pedido) {
                eventos.push_back(leitor.pedido().metodo + ' ' + leitor.pedido().alvo
                                  + (leitor.pedido().manter ? "" : " (fecha)"));
            } else if (p.tipo == LeitorDePedidos::Tipo::continuar) {
                eventos.push_back("100");
            } else if (p.tipo == LeitorDePedidos::Tipo::recusa) {
                eventos.push_back("recusa " + std::to_string(leitor.recusa().status));
                return eventos;
            } else if (p.consumidos == 0 || guardado.empty()) {
                break;
            }
        }
    }
    return eventos;
}

struct Caso final {
    std::string bytes;
    std::vector<std::string> eventos;
};

const std::string h = "Host: a\r\n";

std::vector<Caso> casos()
{
    return {
        {"GET /a HTTP/1.1\r\n" + h + "\r\n", {"GET /a"}},
        {"GET /a HTTP/1.1\r\n" + h + "\r\nHEAD /b HTTP/1.1\r\n" + h + "Connection: close\r\n\r\n",
         {"GET /a", "HEAD /b (fecha)"}},
        {"\r\n\r\nGET /a HTTP/1.0\r\n\r\n", {"GET /a (fecha)"}},
        {"GET /a HTTP/1.0\r\nConnection: keep-alive\r\n\r\nGET /b HTTP/1.0\r\n\r\n", {"GET /a", "GET /b (fecha)"}},
        {"GET /a HTTP/1.1\n" + std::string("Host: a\n\n"), {"GET /a"}},
        {std::string("GET /a\0b HTTP/1.1\r\n", 19) + h + "\r\n", {std::string("GET /a\0b", 8)}},  // the target's bytes are judged later
        // Bodies: counted, in chunks, after a Continue; each read to its end and dropped.
        {"GET /a HTTP/1.1\r\n" + h + "Content-Length: 5\r\n\r\nabcdeGET /b HTTP/1.1\r\n" + h + "\r\n",
         {"GET /a", "GET /b"}},
        {"GET /a HTTP/1.1\r\n" + h + "Transfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\n10\r\n" + std::string(16, 'z')
             + "\r\n0\r\nX-T: 1\r\n\r\nGET /b HTTP/1.1\r\n" + h + "\r\n",
         {"GET /a", "GET /b"}},
        {"GET /a HTTP/1.1\r\n" + h + "Expect: 100-continue\r\nContent-Length: 2\r\n\r\nxy", {"100", "GET /a"}},
        {"GET /a HTTP/1.1\r\n" + h + "Content-Length: 64\r\n\r\n" + std::string(64, 'x'), {"GET /a"}},
        // Refusals, each the end of what is read.
        {"GET /a HTTP/1.1\r\n" + h + "Content-Length: 65\r\n\r\n", {"recusa 413"}},
        {"GET /a HTTP/1.1\r\n" + h + "Transfer-Encoding: chunked\r\n\r\n20\r\n" + std::string(32, 'x') + "\r\n21\r\n",
         {"recusa 413"}},
        {"GET /a HTTP/1.1\r\n" + h + "Transfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\n", {"recusa 413"}},
        {"GET /a HTTP/1.1\r\n" + h + "Transfer-Encoding: chunked\r\n\r\n00000000000000000\r\n", {"recusa 400"}},
        {"GET /a HTTP/1.1\r\n" + h + "Transfer-Encoding: chunked\r\n\r\n1;" + std::string(1100, 'e'), {"recusa 400"}},
        {"GET /a HTTP/1.1\r\n" + h + "Transfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n", {"recusa 400"}},
        {"GET /a HTTP/1.1\r\n" + h + "Transfer-Encoding: chunked\r\n\r\n0\r\n" + std::string(9000, 'T'), {"recusa 431"}},
        {"GET /a HTTP/1.1\r\n" + h + "Content-Length: -1\r\n\r\n", {"recusa 400"}},
        {"GET /a HTTP/1.1\r\n" + h + "Content-Length: 0x5\r\n\r\n", {"recusa 400"}},
        {"GET /a HTTP/1.1\r\n" + h + "X: a\r\n b\r\n\r\n", {"recusa 400"}},
        {"GET /a HTTP/1.1\r\n" + h + "X : a\r\n\r\n", {"recusa 400"}},
        {"GET /a HTTP/1.1\r\n" + h + "X: a\rb\r\n\r\n", {"recusa 400"}},
        {"GET /a HTTP/1.1\r\n" + h + "X: a\x01\r\n\r\n", {"recusa 400"}},
        {"GET /a HTTP/1.1\r\n\r\n", {"recusa 400"}},
        {"GET /a HTTP/1.1\r\n" + h + h + "\r\n", {"recusa 400"}},
        {"GET /a HTTP/2.0\r\n" + h + "\r\n", {"recusa 505"}},
        {"GET /a HTTP/1.1 x\r\n" + h + "\r\n", {"recusa 400"}},
        {"POST /a HTTP/1.1\r\n" + h + "Content-Length: 3\r\n\r\nabc", {"recusa 400"}},
        {"GET /" + std::string(cabecaMaxima, 'a'), {"recusa 414"}},
        {"GET /a HTTP/1.1\r\n" + h + "X: " + std::string(cabecaMaxima, 'b'), {"recusa 431"}},
        // What can never be a method is refused before its line ends.
        {"\x16\x03\x01\x02", {"recusa 400"}},
        // Not yet whole: nothing happens, and nothing is refused.
        {"GET /a HTTP/1.1\r\n" + h, {}},
        {"GET /a HTTP/1.1\r\n" + h + "Content-Length: 5\r\n\r\nabc", {}},
    };
}

TEST(LeitorDePedidos, CadaSequenciaTemUmaSoLeitura)
{
    for (const Caso& caso : casos()) {
        SCOPED_TRACE(testing::PrintToString(caso.bytes.substr(0, 100)));
        EXPECT_EQ(lerEmPedacos({caso.bytes}), caso.eventos);
    }
}

TEST(LeitorDePedidos, OsCortesDosPedacosNaoMudamALeitura)
{
    for (const Caso& caso : casos()) {
        SCOPED_TRACE(testing::PrintToString(caso.bytes.substr(0, 100)));
        // A byte at a time: the slowest client.
        std::vector<std::string> bytes;
        for (const char b : caso.bytes)
            bytes.emplace_back(1, b);
        EXPECT_EQ(lerEmPedacos(bytes), caso.eventos) << "um byte de cada vez";
        // Two pieces, cut at every place.
        for (std::size_t corte = 1; corte < caso.bytes.size() && corte < 400; ++corte)
            ASSERT_EQ(lerEmPedacos({caso.bytes.substr(0, corte), caso.bytes.substr(corte)}), caso.eventos)
                << "cortado em " << corte;
    }
}

}  // namespace
