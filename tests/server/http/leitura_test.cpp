// The reading of requests off a connection's bytes, without a socket: what
// each sequence of bytes is read as on each kind of listener, and that it is
// read the same however the client's bytes are cut into pieces.

#include "fuzz/servidor/juizo.h"
#include "server/http/leitura.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using servidor::LeitorDePedidos;
using servidor::RegraDoOuvinte;

constexpr std::size_t cabecaMaxima = 1024;

// The players' port: GET and HEAD, no body.
const RegraDoOuvinte jogadores;
// A listener for uploads, with a small bound to try it at its edge.
const RegraDoOuvinte lojas{{"GET", "HEAD", "PUT", "DELETE"}, 64};

// What a connection does with its bytes, piece by piece, as the server's
// does: "GET /a" for a request whole (with " [corpo]" for its body), "100"
// for a wait on Continue, "recusa 400" for a refusal (with the fields its
// answer carries), after which nothing more is read.
std::vector<std::string> lerEmPedacos(const std::vector<std::string>& pedacos, const RegraDoOuvinte& regra)
{
    LeitorDePedidos leitor(cabecaMaxima, regra);
    std::vector<std::string> eventos;
    std::string guardado;
    for (const std::string& pedaco : pedacos) {
        guardado += pedaco;
        for (;;) {
            const LeitorDePedidos::Passo p = leitor.ler(guardado);
            guardado.erase(0, p.consumidos);
            if (p.tipo == LeitorDePedidos::Tipo::pedido) {
                const servidor::PedidoLido& lido = leitor.pedido();
                eventos.push_back(lido.metodo + ' ' + lido.alvo + (lido.corpo.empty() ? "" : " [" + lido.corpo + "]")
                                  + (lido.manter ? "" : " (fecha)"));
            } else if (p.tipo == LeitorDePedidos::Tipo::continuar) {
                eventos.push_back("100");
            } else if (p.tipo == LeitorDePedidos::Tipo::recusa) {
                std::string e = "recusa " + std::to_string(leitor.recusa().status);
                for (const auto& [nome, valor] : leitor.recusa().campos)
                    e += ' ' + nome + ": " + valor;
                eventos.push_back(e);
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
    const RegraDoOuvinte* regra = &jogadores;
};

const std::string h = "Host: a\r\n";

// A GET with these field lines after its Host.
std::string get(const std::string& campos)
{
    return "GET /a HTTP/1.1\r\n" + h + campos + (campos.empty() ? "" : "\r\n") + "\r\n";
}

std::vector<Caso> casos()
{
    return {
        {get(""), {"GET /a"}},
        {get("") + "HEAD /b HTTP/1.1\r\n" + h + "Connection: close\r\n\r\n", {"GET /a", "HEAD /b (fecha)"}},
        {"\r\n\r\nGET /a HTTP/1.0\r\n\r\n", {"GET /a (fecha)"}},
        {"GET /a HTTP/1.0\r\nConnection: keep-alive\r\n\r\nGET /b HTTP/1.0\r\n\r\n", {"GET /a", "GET /b (fecha)"}},
        // Asked both ways, the connection is closed.
        {"GET /a HTTP/1.0\r\nConnection: keep-alive, close\r\n\r\n", {"GET /a (fecha)"}},
        {get("Connection: , keep-alive,,close"), {"GET /a (fecha)"}},
        {"GET /a HTTP/1.1\n" + std::string("Host: a\n\n"), {"GET /a"}},
        {"GET http://a/b?c=%20 HTTP/1.1\r\n" + h + "\r\n", {"GET http://a/b?c=%20"}},  // its form is judged later
        {"GET /\xC3\xA1\xFF HTTP/1.1\r\n" + h + "\r\n", {"GET /\xC3\xA1\xFF"}},        // so are its bytes past ASCII
        // No body on the players' port: a length of nothing is no body.
        {get("Content-Length: 0") + get(""), {"GET /a", "GET /a"}},
        {get("Content-Length: 000"), {"GET /a"}},
        {get("Content-Length: 1") + "x", {"recusa 413"}},
        {get("Expect: 100-continue\r\nContent-Length: 2") + "xy", {"recusa 413"}},
        {get("Transfer-Encoding: chunked") + "0\r\n\r\n", {"recusa 411"}},
        {"GET /a HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", {"recusa 400"}},
        {get("Transfer-Encoding: gzip"), {"recusa 400"}},
        {get("Transfer-Encoding: gzip, chunked"), {"recusa 501"}},
        {get("Transfer-Encoding: chunked, chunked"), {"recusa 400"}},
        {get("Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked"), {"recusa 400"}},
        {get("Transfer-Encoding: ,"), {"recusa 400"}},
        {get("Transfer-Encoding: chunked\r\nContent-Length: 0"), {"recusa 400"}},
        // Two lengths, even equal, even in one field.
        {get("Content-Length: 0\r\nContent-Length: 0"), {"recusa 400"}},
        {get("Content-Length: 0, 0"), {"recusa 400"}},
        {get("Content-Length: -1"), {"recusa 400"}},
        {get("Content-Length: 0x5"), {"recusa 400"}},
        {get("Content-Length:"), {"recusa 400"}},
        // Fields that two readers could take apart two ways.
        {get("X: a\r\n b"), {"recusa 400"}},
        {get("X : a"), {"recusa 400"}},
        {get("X: a\rb"), {"recusa 400"}},
        {get("X: a\x01"), {"recusa 400"}},
        {get("Connection: close x"), {"recusa 400"}},
        {get("Connection: close;q=1"), {"recusa 400"}},
        {"GET /a HTTP/1.1\r\n\r\n", {"recusa 400"}},
        {get("Host: a"), {"recusa 400"}},
        // The request line: one space between its three parts, none in the target.
        {"GET /a HTTP/2.0\r\n" + h + "\r\n", {"recusa 505"}},
        {"GET /a HTTP/1.1 x\r\n" + h + "\r\n", {"recusa 400"}},
        {"GET /a HTTP/1.1 \r\n" + h + "\r\n", {"recusa 400"}},
        {"GET  /a HTTP/1.1\r\n" + h + "\r\n", {"recusa 400"}},
        {"GET /a  HTTP/1.1\r\n" + h + "\r\n", {"recusa 400"}},
        {" GET /a HTTP/1.1\r\n" + h + "\r\n", {"recusa 400"}},
        {"GET /a b HTTP/1.1\r\n" + h + "\r\n", {"recusa 400"}},
        {"GET /a\tb HTTP/1.1\r\n" + h + "\r\n", {"recusa 400"}},
        {std::string("GET /a\0b HTTP/1.1\r\n", 19) + h + "\r\n", {"recusa 400"}},
        {"GET /a\x1B HTTP/1.1\r\n" + h + "\r\n", {"recusa 400"}},
        {"GET /a\x7F HTTP/1.1\r\n" + h + "\r\n", {"recusa 400"}},
        {"GET /a\r\n" + h + "\r\n", {"recusa 400"}},
        // Methods are case-sensitive; one HTTP defines and the listener does not take is answered with those it does.
        {"POST /a HTTP/1.1\r\n" + h + "\r\n", {"recusa 405 Allow: GET, HEAD"}},
        {"POST /a HTTP/1.1\r\n" + h + "Content-Length: 3\r\n\r\nabc", {"recusa 405 Allow: GET, HEAD"}},
        {"DELETE /a HTTP/1.1\r\n" + h + "\r\n", {"recusa 405 Allow: GET, HEAD"}},
        {"get /a HTTP/1.1\r\n" + h + "\r\n", {"recusa 501"}},
        {"BREW /a HTTP/1.1\r\n" + h + "\r\n", {"recusa 501"}},
        {std::string(33, 'G'), {"recusa 501"}},  // longer than any method, refused before its line ends
        {std::string(33, 'G') + " /a HTTP/0.1\r\n" + h + "\r\n", {"recusa 501"}},  // and so when it comes whole
        {std::string(33, 'G') + "\r\n" + h + "\r\n", {"recusa 501"}},
        {std::string(33, 'G') + " /a\rb HTTP/1.1\r\n" + h + "\r\n", {"recusa 501"}},
        {"GET /" + std::string(cabecaMaxima, 'a'), {"recusa 414"}},
        {get("X: " + std::string(cabecaMaxima, 'b')), {"recusa 431"}},
        // What can never be a method is refused before its line ends.
        {"\x16\x03\x01\x02", {"recusa 400"}},
        // Not yet whole: nothing happens, and nothing is refused.
        {"GET /a HTTP/1.1\r\n" + h, {}},
        {std::string(32, 'G'), {}},

        // A listener that takes bodies: counted, after a Continue, each read whole.
        {"PUT /a HTTP/1.1\r\n" + h + "Content-Length: 5\r\n\r\nabcde" + get(""), {"PUT /a [abcde]", "GET /a"}, &lojas},
        {"PUT /a HTTP/1.1\r\n" + h + "Expect: 100-continue\r\nContent-Length: 2\r\n\r\nxy",
         {"100", "PUT /a [xy]"},
         &lojas},
        {"PUT /a HTTP/1.0\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\nxy", {"PUT /a [xy] (fecha)"}, &lojas},
        // Expect is a list, however many fields it comes in.
        {"PUT /a HTTP/1.1\r\n" + h + "Expect: 100-continue\r\nExpect: \r\nContent-Length: 2\r\n\r\nxy",
         {"100", "PUT /a [xy]"},
         &lojas},
        {"PUT /a HTTP/1.1\r\n" + h + "Expect: x, 100-Continue\r\nContent-Length: 2\r\n\r\nxy",
         {"100", "PUT /a [xy]"},
         &lojas},
        {"PUT /a HTTP/1.1\r\n" + h + "Expect: 100-continue\r\nContent-Length: 0\r\n\r\n", {"PUT /a"}, &lojas},
        {"PUT /a HTTP/1.1\r\n" + h + "Content-Length: 64\r\n\r\n" + std::string(64, 'x'),
         {"PUT /a [" + std::string(64, 'x') + "]"},
         &lojas},
        {get("Content-Length: 3") + "GET", {"GET /a [GET]"}, &lojas},  // a body is never a request
        {"DELETE /a HTTP/1.1\r\n" + h + "\r\n", {"DELETE /a"}, &lojas},
        // Refused before any of the body is read, not even a Continue sent.
        {"PUT /a HTTP/1.1\r\n" + h + "Expect: 100-continue\r\nContent-Length: 65\r\n\r\n", {"recusa 413"}, &lojas},
        {"PUT /a HTTP/1.1\r\n" + h + "Content-Length: 99999999999999999999999\r\n\r\n", {"recusa 413"}, &lojas},
        {"PUT /a HTTP/1.1\r\n" + h + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", {"recusa 411"}, &lojas},
        {"POST /a HTTP/1.1\r\n" + h + "\r\n", {"recusa 405 Allow: GET, HEAD, PUT, DELETE"}, &lojas},
        {"PUT /a HTTP/1.1\r\n" + h + "Content-Length: 5\r\n\r\nabc", {}, &lojas},
    };
}

TEST(LeitorDePedidos, CadaSequenciaTemUmaSoLeitura)
{
    for (const Caso& caso : casos()) {
        SCOPED_TRACE(testing::PrintToString(caso.bytes.substr(0, 100)));
        EXPECT_EQ(lerEmPedacos({caso.bytes}, *caso.regra), caso.eventos);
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
        EXPECT_EQ(lerEmPedacos(bytes, *caso.regra), caso.eventos) << "um byte de cada vez";
        // Two pieces, cut at every place.
        for (std::size_t corte = 1; corte < caso.bytes.size() && corte < 400; ++corte)
            ASSERT_EQ(lerEmPedacos({caso.bytes.substr(0, corte), caso.bytes.substr(corte)}, *caso.regra), caso.eventos)
                << "cortado em " << corte;
    }
}

// An independent parser reads each case as the server does, but for the
// differences docs/servidor.md lists.
TEST(LeitorDePedidos, OBeastLeCadaCasoComoNos)
{
    for (const Caso& caso : casos()) {
        SCOPED_TRACE(testing::PrintToString(caso.bytes.substr(0, 100)));
        EXPECT_EQ(juiz::divergencia(caso.bytes, *caso.regra, cabecaMaxima), "");
    }
}

// The fields as the handler sees them: every one in its order, the name in
// lower case and the value without its blanks, whole however the head came,
// and gone with the next request, whose own are all it has.
TEST(LeitorDePedidos, OsCamposChegamInteirosEmMinusculas)
{
    const std::string bytes = "PUT /a HTTP/1.1\r\nHOST: a\r\nAuthorization:  Bearer k\t \r\nX-Vazio:\r\nx-dois: 1\r\n"
                              "X-Dois: 2\r\nContent-Length: 3\r\n\r\nabc"
                              "GET /b HTTP/1.1\r\nHost: b\r\n\r\n";
    using Campos = std::vector<std::pair<std::string, std::string>>;
    const Campos primeiro = {{"host", "a"},   {"authorization", "Bearer k"}, {"x-vazio", ""}, {"x-dois", "1"},
                             {"x-dois", "2"}, {"content-length", "3"}};
    const Campos segundo = {{"host", "b"}};
    for (std::size_t corte = 1; corte < bytes.size(); ++corte) {
        SCOPED_TRACE("cortado em " + std::to_string(corte));
        LeitorDePedidos leitor(cabecaMaxima, lojas);
        std::vector<Campos> lidos;
        std::vector<std::string> corpos;
        std::string guardado;
        for (const std::string& pedaco : {bytes.substr(0, corte), bytes.substr(corte)}) {
            guardado += pedaco;
            for (;;) {
                std::string vista = guardado;
                const LeitorDePedidos::Passo p = leitor.ler(vista);
                // The bytes it came in are gone: what the handler reads is the reader's own.
                std::fill(vista.begin(), vista.end(), '#');
                guardado.erase(0, p.consumidos);
                if (p.tipo == LeitorDePedidos::Tipo::pedido) {
                    Campos campos;
                    for (const servidor::CampoHttp& c : leitor.pedido().campos)
                        campos.emplace_back(c.nome, c.valor);
                    lidos.push_back(campos);
                    corpos.push_back(leitor.pedido().corpo);
                } else if (p.tipo == LeitorDePedidos::Tipo::recusa || p.consumidos == 0 || guardado.empty()) {
                    break;
                }
            }
        }
        ASSERT_EQ(lidos, (std::vector<Campos>{primeiro, segundo}));
        EXPECT_EQ(corpos, (std::vector<std::string>{"abc", ""}));
    }
}

}  // namespace
