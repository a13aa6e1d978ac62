// Requests whose framing a lenient reading could take two ways: each gets
// one answer of the server's own, at once, and the ones that are sound but
// unusual are served as their plain form is.

#include "server/http/resposta_http.h"
#include "server/protocolo/atender.h"
#include "server/http/enquadramento.h"
#include "server/protocolo/respostas.h"
#include "tests/server/apoio.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <string>
#include <vector>

namespace {

using servidor::Cabecalho;

const std::string concurso = "/menupc&versao=%202.3&phone=C&timer=1";

std::string cabeca(const std::string& linha, const std::string& campos)
{
    return linha + "\r\n" + campos + "\r\n";
}

TEST(ConferirCabecalhos, TamanhoDoCorpoSoEmDigitosAteOLimite)
{
    struct Caso final {
        const char* valor;
        std::size_t limite;
        int status;  // 0: accepted
    };
    const Caso casos[] = {
        {"0", 65536, 0},
        {"65536", 65536, 0},
        {"0000065536", 65536, 0},
        {"65537", 65536, 413},
        {"99999999999999999999", 65536, 413},
        {"-1", 65536, 400},
        {"+5", 65536, 400},
        {"0x5", 65536, 400},
        {"1e20", 65536, 400},
        {"", 65536, 400},
        {"5 5", 65536, 400},
        {"5,5", 65536, 400},
        {"5, 5", 65536, 400},
        // Where the listener takes no body, only a length of nothing.
        {"0", 0, 0},
        {"00", 0, 0},
        {"1", 0, 413},
        {"-0", 0, 400},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(testing::PrintToString(caso.valor) + " até " + std::to_string(caso.limite));
        const std::vector<Cabecalho> h = {{"Host", "a"}, {"content-length", caso.valor}};
        const auto recusa = servidor::conferirCabecalhos(h, true, caso.limite);
        EXPECT_EQ(recusa ? recusa->status : 0, caso.status);
    }
}

TEST(ConferirCabecalhos, UmHostEUmaSoFormaDeCorpo)
{
    struct Caso final {
        std::vector<Cabecalho> campos;
        bool http11;
        int status;
    };
    const Cabecalho host = {"Host", "a"};
    const Caso casos[] = {
        {{host}, true, 0},
        {{}, true, 400},
        {{}, false, 0},
        {{host, {"HOST", "b"}}, true, 400},
        {{host, {"host", "a"}}, false, 400},
        // Two lengths, even equal.
        {{host, {"Content-Length", "3"}, {"content-length", "3"}}, true, 400},
        // Chunks are read nowhere: a body comes with its length.
        {{host, {"Transfer-Encoding", "chunked"}}, true, 411},
        {{host, {"Transfer-Encoding", "Chunked"}}, true, 411},
        {{host, {"Transfer-Encoding", "chunked"}, {"Content-Length", "3"}}, true, 400},
        {{host, {"Content-Length", "0"}, {"Transfer-Encoding", "chunked"}}, true, 400},
        {{{"Transfer-Encoding", "chunked"}}, false, 400},
        // Where the body ends is unknown unless chunked comes last, once.
        {{host, {"Transfer-Encoding", "gzip"}}, true, 400},
        {{host, {"Transfer-Encoding", "chunked, gzip"}}, true, 400},
        {{host, {"Transfer-Encoding", "chunked"}, {"Transfer-Encoding", "chunked"}}, true, 400},
        {{host, {"Transfer-Encoding", ""}}, true, 400},
        {{host, {"Transfer-Encoding", "chunked;x=1"}}, true, 400},
        {{host, {"Transfer-Encoding", "gzip, chunked"}}, true, 501},
        {{host, {"Transfer-Encoding", "gzip"}, {"Transfer-Encoding", "chunked"}}, true, 501},
        // Connection names options, each a token.
        {{host, {"Connection", "close, , Keep-Alive,"}}, true, 0},
        {{host, {"Connection", ""}}, true, 0},
        {{host, {"Connection", "close x"}}, true, 400},
        {{host, {"Connection", "\"close\""}}, true, 400},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(testing::PrintToString(caso.campos) + (caso.http11 ? " HTTP/1.1" : " HTTP/1.0"));
        const auto recusa = servidor::conferirCabecalhos(caso.campos, caso.http11, 64 * 1024);
        EXPECT_EQ(recusa ? recusa->status : 0, caso.status);
    }
}

TEST(AlvoDeOrigem, FormaAbsolutaValeOCaminhoEControleRecusa)
{
    struct Caso final {
        std::string alvo;
        std::string origem;  // empty: refused
    };
    const Caso casos[] = {
        {concurso, concurso},
        {"http://127.0.0.1:455" + concurso, concurso},
        {"HTTP://exemplo" + concurso, concurso},
        {"http://127.0.0.1:455", ""},
        {"http://127.0.0.1:455?rankings=x", ""},
        {"http:///menupc", ""},
        {"/menupc&versao=\x01", ""},
        {"/menupc&versao=a\tb", ""},
        {"/menupc\x7F", ""},
        {"/menupc&phone=C\r", ""},
        {"/menupc&nome=%01", "/menupc&nome=%01"},  // encoded, it is the field's to judge
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(testing::PrintToString(caso.alvo));
        const auto r = servidor::alvoDeOrigem(caso.alvo);
        if (caso.origem.empty())
            EXPECT_TRUE(std::holds_alternative<servidor::Erro>(r));
        else
            EXPECT_EQ(std::get<std::string_view>(r), caso.origem);
    }
}

class Enquadramento : public testing::Test {
protected:
    static void SetUpTestSuite() { servidor_ = new teste::ServidorDeTeste(teste::acervoDemoPequeno()); }
    static void TearDownTestSuite()
    {
        delete servidor_;
        servidor_ = nullptr;
    }
    static inline teste::ServidorDeTeste* servidor_ = nullptr;
};

std::string pedacos(int quantos, std::size_t tamanho)
{
    char hexa[32];
    std::snprintf(hexa, sizeof hexa, "%zx", tamanho);
    std::string t;
    for (int i = 0; i < quantos; ++i)
        t += hexa + std::string("\r\n") + std::string(tamanho, 'a') + "\r\n";
    return t + "0\r\n\r\n";
}

std::string campo(const teste::RespostaBruta& r, const std::string& nome)
{
    return r.cabecalhos.count(nome) ? r.cabecalhos.at(nome) : "";
}

TEST_F(Enquadramento, MalEnquadradoTemUmaRecusaNossaEFecha)
{
    struct Caso final {
        std::string bytes;
        int status;
        std::string allow = "";  // what a 405 says is taken
    };
    const std::string get = "GET " + concurso + " HTTP/1.1";
    const std::string emPedacos = cabeca(get, "Host: a\r\nTransfer-Encoding: chunked\r\n");
    std::vector<Caso> casos = {
        // The players' port takes no body: neither its length nor its chunks are read.
        {emPedacos + pedacos(3, 32 * 1024), 411},
        {emPedacos + "ffffffffffffffff\r\n", 411},
        {cabeca(get, "Host: a\r\nContent-Length: 1\r\n") + "a", 413},
        {cabeca(get, "Host: a\r\nContent-Length: 65537\r\n") + std::string(65537, 'a'), 413},
        {cabeca(get, "Host: a\r\nExpect: 100-continue\r\nContent-Length: 3\r\n"), 413},  // and no Continue first
        {cabeca(get, "Host: a\r\nContent-Length: 12345678901234567890\r\n"), 413},
        // HTTP/1.0 has no chunks: an older reader takes the body to the close, and the rest is its.
        {cabeca("GET " + concurso + " HTTP/1.0", "Connection: keep-alive\r\nTransfer-Encoding: chunked\r\n")
             + "0\r\n\r\n",
         400},
        {cabeca(get, "Host: a\r\nTransfer-Encoding: gzip\r\n") + "abc", 400},
        {cabeca(get, "Host: a\r\nTransfer-Encoding: gzip, chunked\r\n") + "0\r\n\r\n", 501},
        {cabeca(get, ""), 400},
        {cabeca(get, "Host: a\r\nHost: b\r\n"), 400},
        // Lengths a lenient reader takes for a number, or for one.
        {cabeca(get, "Host: a\r\nContent-Length: 0\r\nContent-Length: 0\r\n"), 400},
        {cabeca(get, "Host: a\r\nContent-Length: 0, 0\r\n"), 400},
        {cabeca(get, "Host: a\r\nContent-Length: -1\r\n"), 400},
        {cabeca(get, "Host: a\r\nContent-Length: +5\r\n") + "abcde", 400},
        {cabeca(get, "Host: a\r\nContent-Length: 0x5\r\n") + "abcde", 400},
        {cabeca(get, "Host: a\r\nContent-Length: 1e20\r\n"), 400},
        // Fields that two readers could take apart two ways.
        {cabeca(get, "Host: a\r\nX-Dobrado: a\r\n b\r\n"), 400},
        {cabeca(get, "Host: a\r\nContent-Length : 5\r\n") + "abcde", 400},
        {cabeca(get, std::string("Host: a\r\nX-Nulo: a\0b\r\n", 22)), 400},
        {cabeca(get, "Host: a\r\nX-Cr: a\rContent-Length: 5\r\n") + "abcde", 400},
        {cabeca(get, "Host: a\r\nSem dois pontos\r\n"), 400},
        {cabeca(get, "Host: a\r\nConnection: keep-alive close\r\n"), 400},
        {"GET " + concurso + " HTTP/1.1\rHost: a\r\n\r\n", 400},
        // A request line whose words some would count another way.
        {cabeca("GET /PesquisarJogosPeloCdigo=Lot rica&versao=%202.3&phone=C HTTP/1.1", "Host: a\r\n"), 400},
        {cabeca("GET  " + concurso + " HTTP/1.1", "Host: a\r\n"), 400},
        {cabeca("GET " + concurso + "  HTTP/1.1", "Host: a\r\n"), 400},
        {cabeca("GET " + concurso + " HTTP/1.1 ", "Host: a\r\n"), 400},
        // Methods: one HTTP defines, answered with those taken; another, not known at all.
        {cabeca("POST " + concurso + " HTTP/1.1", "Host: a\r\nContent-Length: 5\r\n") + "abcde", 405, "GET, HEAD"},
        {cabeca("OPTIONS * HTTP/1.1", "Host: a\r\n"), 405, "GET, HEAD"},
        {cabeca("BREW " + concurso + " HTTP/1.1", "Host: a\r\n"), 501},
    };
    // A control byte or a tab in the target, even where nothing reads it:
    // a lenient server answers as if the byte were not there, or as the
    // target cut at a NUL.
    for (const char byte : {'\0', '\x01', '\t', '\x1B', '\x7F'})
        casos.push_back({cabeca("GET /menupc&versao=2" + std::string(1, byte) + "3 HTTP/1.1", "Host: a\r\n"), 400});
    for (const Caso& caso : casos) {
        SCOPED_TRACE(testing::PrintToString(caso.bytes.substr(0, 120)));
        teste::Conexao c(servidor_->porta());
        // What would follow is never read as a request: the connection ends
        // after the refusal, with nothing more sent (no second head, no page).
        c.enviar(caso.bytes + teste::pedidoGet(concurso));
        const auto r = c.receber();
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->status, caso.status);
        EXPECT_EQ(campo(*r, "content-type"), servidor::tipoTexto);
        EXPECT_TRUE(r->corpo.starts_with("pedido inválido: ")) << r->corpo;
        EXPECT_EQ(r->corpo.find("\r\n"), r->corpo.size() - 2) << r->corpo;
        EXPECT_EQ(campo(*r, "connection"), "close");
        EXPECT_EQ(campo(*r, "allow"), caso.allow);
        EXPECT_TRUE(c.encerradaPeloServidor());
    }
}

TEST_F(Enquadramento, FormasSaudaveisSaoAtendidasComoAComum)
{
    const std::string esperado = servidor::atender(servidor_->acervo(), concurso).corpo;
    const std::string casos[] = {
        "GET http://127.0.0.1:455" + concurso + " HTTP/1.1\r\nHost: 127.0.0.1:455\r\n\r\n",
        // HTTP/1.0 had no Host to send.
        "GET " + concurso + " HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
        // A bare LF ends a head's line as CR LF does: nothing else could read it otherwise.
        "GET " + concurso + " HTTP/1.1\nHost: a\n\n",
        // Blank lines before a request, a length of nothing, empty elements in a list.
        "\r\n\r\nGET " + concurso + " HTTP/1.1\r\nHost: a\r\n\r\n",
        cabeca("GET " + concurso + " HTTP/1.1", "Host: a\r\nContent-Length: 0\r\n"),
        cabeca("GET " + concurso + " HTTP/1.1", "Host: a\r\nConnection: , keep-alive,\r\n"),
    };
    for (const std::string& caso : casos) {
        SCOPED_TRACE(testing::PrintToString(caso.substr(0, 120)));
        teste::Conexao c(servidor_->porta());
        c.enviar(caso);
        const auto r = c.receber();
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->corpo, esperado);
    }
}

// A listener that takes bodies, as the shops' uploads will come: a body is
// read whole and set aside, never read as a request of its own.
TEST(EnquadramentoComCorpo, QuemEsperaPeloContinueRecebeAntesDeMandarOCorpo)
{
    servidor::LimitesHttp limites;
    limites.regra.corpoMaximo = 64;
    teste::ServidorDeTeste servidor(teste::acervoDemoPequeno(), limites);
    const std::string esperado = servidor::atender(servidor.acervo(), concurso).corpo;
    teste::Conexao c(servidor.porta());
    c.enviar(cabeca("GET " + concurso + " HTTP/1.1", "Host: a\r\nExpect: 100-continue\r\nContent-Length: 3\r\n"));
    const std::string_view continuar = "HTTP/1.1 100 Continue\r\n\r\n";
    std::string lido(continuar.size(), '\0');
    std::size_t n = 0;
    while (n < lido.size()) {
        const ssize_t r = ::recv(c.fd(), lido.data() + n, lido.size() - n, 0);
        ASSERT_GT(r, 0) << "sem 100 Continue: " << lido.substr(0, n);
        n += std::size_t(r);
    }
    EXPECT_EQ(lido, continuar);
    c.enviar("GET");
    const auto r = c.receber();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->corpo, esperado);
    // Past its bound, refused before the body comes, and with no Continue.
    c.enviar(cabeca("GET " + concurso + " HTTP/1.1", "Host: a\r\nExpect: 100-continue\r\nContent-Length: 65\r\n"));
    const auto longo = c.receber();
    ASSERT_TRUE(longo.has_value());
    EXPECT_EQ(longo->status, 413);
    EXPECT_TRUE(c.encerradaPeloServidor());
}

}  // namespace
