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
        int status;  // 0: accepted
    };
    const Caso casos[] = {
        {"0", 0},       {"65536", 0},    {"0000065536", 0}, {"65537", 413},  {"99999999999999999999", 413},
        {"-1", 400},    {"+5", 400},     {"0x5", 400},      {"1e20", 400},   {"", 400},
        {"5 5", 400},   {"5,5", 400},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.valor);
        const std::vector<Cabecalho> h = {{"Host", "a"}, {"content-length", caso.valor}};
        const auto recusa = servidor::conferirCabecalhos(h, true, 64 * 1024);
        EXPECT_EQ(recusa ? recusa->status : 0, caso.status);
    }
}

TEST(ConferirCabecalhos, HostUmaVezEmHttp11)
{
    struct Caso final {
        std::vector<Cabecalho> campos;
        bool http11;
        int status;
    };
    const Caso casos[] = {
        {{{"Host", "a"}}, true, 0},
        {{}, true, 400},
        {{}, false, 0},
        {{{"Host", "a"}, {"HOST", "b"}}, true, 400},
        {{{"Host", "a"}, {"host", "a"}}, false, 400},
        {{{"Host", "a"}, {"Transfer-Encoding", "chunked"}, {"Content-Length", "3"}}, true, 400},
        {{{"Host", "a"}, {"Transfer-Encoding", "gzip"}}, true, 501},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(testing::PrintToString(caso.campos));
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

TEST_F(Enquadramento, MalEnquadradoTemUmaRecusaNossaEFecha)
{
    struct Caso final {
        std::string bytes;
        int status;
    };
    const std::string get = "GET " + concurso + " HTTP/1.1";
    const std::string emPedacos = cabeca(get, "Host: a\r\nTransfer-Encoding: chunked\r\n");
    const Caso casos[] = {
        {emPedacos + pedacos(3, 32 * 1024), 413},
        {cabeca(get, "Host: a\r\nContent-Length: 65537\r\n") + std::string(65537, 'a'), 413},
        {cabeca(get, ""), 400},
        {cabeca(get, "Host: a\r\nHost: b\r\n"), 400},
        // Lengths a lenient reader takes for a number.
        {cabeca(get, "Host: a\r\nContent-Length: -1\r\n"), 400},
        {cabeca(get, "Host: a\r\nContent-Length: +5\r\n") + "abcde", 400},
        {cabeca(get, "Host: a\r\nContent-Length: 0x5\r\n") + "abcde", 400},
        {cabeca(get, "Host: a\r\nContent-Length: 1e20\r\n"), 400},
        {cabeca(get, "Host: a\r\nContent-Length: 12345678901234567890\r\n"), 413},
        // Chunks whose size or extension could never end, refused as soon as that is certain.
        {emPedacos + "ffffffffffffffff\r\n", 413},
        {emPedacos + "00000000000000001\r\na\r\n0\r\n\r\n", 400},
        {emPedacos + "5;" + std::string(70 * 1024, 'x') + "\r\nabcde\r\n0\r\n\r\n", 400},
        {emPedacos + "5\r\nabcdef\r\n0\r\n\r\n", 400},
        {emPedacos + "5 x\r\nabcde\r\n0\r\n\r\n", 400},
        {emPedacos + "0\r\nX-Fim: a\r\n b\r\n\r\n", 400},
        // Fields that two readers could take apart two ways.
        {cabeca(get, "Host: a\r\nX-Dobrado: a\r\n b\r\n"), 400},
        {cabeca(get, "Host: a\r\nContent-Length : 5\r\n") + "abcde", 400},
        {cabeca(get, "Host: a\r\nX-Nulo: a\0b\r\n"), 400},
        {cabeca(get, "Host: a\r\nX-Cr: a\rContent-Length: 5\r\n") + "abcde", 400},
        {cabeca(get, "Host: a\r\nSem dois pontos\r\n"), 400},
        {"GET " + concurso + " HTTP/1.1\rHost: a\r\n\r\n", 400},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(testing::PrintToString(caso.bytes.substr(0, 120)));
        teste::Conexao c(servidor_->porta());
        // What would follow is never read as a request: the connection ends
        // after the refusal, with nothing more sent (no second head, no page).
        c.enviar(caso.bytes + teste::pedidoGet(concurso));
        const auto r = c.receber();
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->status, caso.status);
        EXPECT_EQ(r->cabecalhos.count("content-type") ? r->cabecalhos.at("content-type") : "", servidor::tipoTexto);
        EXPECT_TRUE(r->corpo.starts_with("pedido inválido: ")) << r->corpo;
        EXPECT_EQ(r->corpo.find("\r\n"), r->corpo.size() - 2) << r->corpo;
        EXPECT_EQ(r->cabecalhos.count("connection") ? r->cabecalhos.at("connection") : "", "close");
        EXPECT_TRUE(c.encerradaPeloServidor());
    }
}

TEST_F(Enquadramento, FormasSaudaveisSaoAtendidasComoAComum)
{
    const std::string esperado = servidor::atender(servidor_->acervo(), concurso).corpo;
    const std::string casos[] = {
        "GET http://127.0.0.1:455" + concurso + " HTTP/1.1\r\nHost: 127.0.0.1:455\r\n\r\n",
        // A body within its bound is read and set aside.
        cabeca("GET " + concurso + " HTTP/1.1", "Host: a\r\nContent-Length: 65536\r\n") + std::string(65536, 'a'),
        // HTTP/1.0 had no Host to send.
        "GET " + concurso + " HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
        // A bare LF ends a line as CR LF does: nothing else could read it otherwise.
        "GET " + concurso + " HTTP/1.1\nHost: a\n\n",
        cabeca("GET " + concurso + " HTTP/1.1", "Host: a\r\nTransfer-Encoding: chunked\r\n") + "3\nabc\n0\n\n",
        // Blank lines before a request, a chunk extension and trailer, a HEAD's length.
        "\r\n\r\nGET " + concurso + " HTTP/1.1\r\nHost: a\r\n\r\n",
        cabeca("GET " + concurso + " HTTP/1.1", "Host: a\r\nTransfer-Encoding: chunked\r\n")
            + "3;nome=\"valor\"\r\nabc\r\n0\r\nX-Fim: sim\r\n\r\n",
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

TEST_F(Enquadramento, ByteDeControleNoAlvoERecusadoMesmoOndeNadaSeLe)
{
    // "versao" is never read: a lenient server answers as if the byte were
    // not there, or as the target cut at a NUL.
    const std::string concursoInteiro = servidor::atender(servidor_->acervo(), concurso).corpo;
    for (const char byte : {'\0', '\x01', '\t', '\x1B', '\x7F'}) {
        SCOPED_TRACE(int(byte));
        teste::Conexao c(servidor_->porta());
        c.enviar("GET /menupc&versao=2" + std::string(1, byte) + "3 HTTP/1.1\r\nHost: a\r\n\r\n");
        const auto r = c.receber();
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->status, 400);
        EXPECT_EQ(r->corpo, "pedido inválido: byte de controle no endereço\r\n");
        // The line itself was whole: the connection serves the next request.
        c.enviar(teste::pedidoGet(concurso));
        const auto depois = c.receber();
        ASSERT_TRUE(depois.has_value());
        EXPECT_EQ(depois->corpo, concursoInteiro);
    }
}

TEST_F(Enquadramento, QuemEsperaPeloContinueRecebeAntesDeMandarOCorpo)
{
    teste::Conexao c(servidor_->porta());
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
    c.enviar("abc");
    const auto r = c.receber();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->corpo, servidor::atender(servidor_->acervo(), concurso).corpo);
}

}  // namespace
