// Every deadline of a connection at its edge, on a clock the test moves:
// a nanosecond before it nothing is cut, at it the connection is, whatever
// the machine's load, and no test waits for the time itself.

#include "server/protocolo/atender.h"
#include "tests/server/apoio.h"
#include "tests/server/http/atendente_de_teste.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;
using servidor::RelogioManual;

// Waits until the server has read all that was sent on this connection.
void esperarLido(const teste::Conexao& c)
{
    ASSERT_TRUE(teste::esperarQue([&] { return teste::naFilaDoServidor(c.fd()) == std::size_t(0); }))
        << "o servidor não leu o que foi mandado";
}

struct Caso final {
    const char* nome;
    bool publicacao;  // on the shops' listener, whose deadline counts from a request's first byte
    // Brings the connection to its wait, moving the clock as it goes.
    std::function<void(teste::Conexao&, RelogioManual&, const std::function<servidor::ContagemHttp()>&)> preparar;
    std::chrono::nanoseconds falta;  // from then to the deadline
};

// A head not yet whole, and one whole.
const std::string metade = "GET /a HTTP/1.1\r\nHost: a\r\nX-Lento: ";
const std::string inteiro = "GET /a HTTP/1.1\r\nHost: a\r\n\r\n";

void mandar(teste::Conexao& c, const std::string& bytes)
{
    ASSERT_TRUE(c.enviar(bytes));
    esperarLido(c);
}

// Answered, and idle from when the server ended the answer.
using Contagem = std::function<servidor::ContagemHttp()>;

void atendida(teste::Conexao& c, const Contagem& contagem)
{
    ASSERT_TRUE(c.enviar(inteiro));
    const auto r = c.receber();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->corpo, "ok /a\r\n");
    ASSERT_TRUE(teste::esperarQue([&] { return contagem().atendidas == 1; }));
}

const Caso casos[] = {
    {"nova e muda", false, [](teste::Conexao& c, RelogioManual&, const Contagem&) { esperarLido(c); }, 10s},
    {"cabeça pela metade", false, [](teste::Conexao& c, RelogioManual&, const Contagem&) { mandar(c, metade); }, 10s},
    // The players' deadline covers the whole wait, from the connection's start.
    {"cabeça começada tarde", false,
     [](teste::Conexao& c, RelogioManual& r, const Contagem&) {
         esperarLido(c);
         r.avancar(6s);
         mandar(c, metade);
     },
     4s},
    {"corpo pela metade", false,
     [](teste::Conexao& c, RelogioManual& r, const Contagem&) {
         mandar(c, "GET /a HTTP/1.1\r\nHost: a\r\nContent-Length: 100\r\n\r\n" + std::string(10, 'b'));
         r.avancar(3s);
         mandar(c, std::string(80, 'b'));
     },
     7s},
    {"ociosa depois de uma resposta", false,
     [](teste::Conexao& c, RelogioManual& r, const Contagem& n) {
         r.avancar(4s);
         atendida(c, n);
     },
     10s},
    {"publicação nova e muda", true, [](teste::Conexao& c, RelogioManual&, const Contagem&) { esperarLido(c); }, 10s},
    {"publicação ociosa depois de uma resposta", true,
     [](teste::Conexao& c, RelogioManual& r, const Contagem& n) {
         r.avancar(9s);
         atendida(c, n);
     },
     10s},
    // Once begun, an upload has its own deadline, from its first byte.
    {"publicação começada", true,
     [](teste::Conexao& c, RelogioManual& r, const Contagem&) {
         esperarLido(c);
         r.avancar(9s);
         mandar(c, "PUT /a HTTP/1.1\r\nHost: a\r\nContent-Length: 100\r\n\r\n" + std::string(10, 'b'));
         r.avancar(60s);
         mandar(c, std::string(80, 'b'));
     },
     60s},
};

void PrintTo(const Caso& caso, std::ostream* saida)
{
    *saida << caso.nome;
}

class Prazos : public testing::TestWithParam<Caso> {};

TEST_P(Prazos, NadaCortadoAntesDoPrazoECortadoNele)
{
    const Caso& caso = GetParam();
    teste::AtendenteDeTeste atendente;
    RelogioManual relogio;
    // The players' port takes a body here, to show its deadline covers one.
    servidor::LimitesHttp limites;
    limites.regra.corpoMaximo = 64 * 1024;
    teste::TransporteDeTeste t(atendente, limites, &relogio, &atendente);
    const auto contagem = [&] { return caso.publicacao ? t.http().contagemDoOutro() : t.http().contagem(); };
    teste::Conexao c(caso.publicacao ? t.portaDoOutro() : t.porta());
    ASSERT_TRUE(teste::esperarQue([&] { return contagem().abertas == 1; }));
    ASSERT_NO_FATAL_FAILURE(caso.preparar(c, relogio, contagem));

    relogio.avancar(caso.falta - 1ns);
    EXPECT_EQ(contagem().cortadasPorPrazo, 0u) << "cortada antes do prazo";
    EXPECT_EQ(contagem().abertas, 1u);
    EXPECT_FALSE(teste::encerradaPeloServidor(c.fd()));

    relogio.avancar(1ns);
    EXPECT_EQ(contagem().cortadasPorPrazo, 1u) << "não cortada no prazo";
    EXPECT_EQ(contagem().abertas, 0u);
    EXPECT_FALSE(c.receber().has_value()) << "respondida depois do prazo";
}

INSTANTIATE_TEST_SUITE_P(Cada, Prazos, testing::ValuesIn(casos), [](const auto& info) {
    std::string nome;
    for (const char ch : std::string(info.param.nome))
        if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'))
            nome += ch;
    return nome;
});

TEST(PrazosDoPedido, LentoMasDentroDoPrazoEAtendido)
{
    teste::AtendenteDeTeste atendente;
    RelogioManual relogio;
    teste::TransporteDeTeste t(atendente, {}, &relogio);
    teste::Conexao c(t.porta());
    // The head in four pieces, the last 10 s less a nanosecond after the accept.
    const std::string pedacos[] = {inteiro.substr(0, 8), inteiro.substr(8, 8), inteiro.substr(16, 8),
                                   inteiro.substr(24)};
    const std::chrono::nanoseconds antes[] = {0ns, 3s, 3s, 4s - 1ns};
    ASSERT_TRUE(teste::esperarQue([&] { return t.http().contagem().abertas == 1; }));
    for (int i = 0; i < 4; ++i) {
        relogio.avancar(antes[i]);
        mandar(c, pedacos[i]);
    }
    const auto r = c.receber();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->corpo, "ok /a\r\n");
    EXPECT_EQ(t.http().contagem().cortadasPorPrazo, 0u);
}

}  // namespace
