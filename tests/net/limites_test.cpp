// The transport against servers that would take the program's memory or
// time, and against an environment that names a proxy.
#include "tests/common/ambiente.h"
#include "tests/common/impressao_qt.h"
#include "tests/common/memoria.h"
#include "tests/net/ajuda_net.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString falha = u"falha ao conectar"_s;
constexpr qint64 mebibyte = 1024 * 1024;
constexpr qint64 gibibyte = 1024 * mebibyte;

struct CasoTamanho {
    const char* nome;
    qint64 limite;
    qint64 tamanho;
    bool anunciada;
    bool chega;  // arrives whole, or fails
    // Refused at its head: the server can send no more than the sockets hold,
    // well under the limit, before the client leaves.
    bool recusadaNaCabeca = false;
};

void PrintTo(const CasoTamanho& c, std::ostream* os)
{
    *os << c.nome;
}

const CasoTamanho casosTamanho[] = {
    {"exatamente o limite, anunciada", 64 * 1024, 64 * 1024, true, true},
    {"exatamente o limite, sem tamanho", 64 * 1024, 64 * 1024, false, true},
    {"um byte alem, anunciada", 64 * 1024, 64 * 1024 + 1, true, false},
    {"um byte alem, sem tamanho", 64 * 1024, 64 * 1024 + 1, false, false},
    {"1 GiB sem tamanho, limite de 16 MiB", 16 * mebibyte, gibibyte, false, false},
    {"1 GiB anunciado, limite de 64 MiB", 64 * mebibyte, gibibyte, true, false, true},
    {"1 GiB sem tamanho, limite do programa", OpcoesTransporte{}.tamanhoMaximo, gibibyte, false, false},
};

class TamanhoDaResposta : public ::testing::TestWithParam<CasoTamanho> {};

// An answer past the limit is cut off as it arrives: it is a failed request,
// nothing of it is handed on, and the memory held stays near the limit.
TEST_P(TamanhoDaResposta, AlemDoLimiteEhFalhaSemGuardarOResto)
{
    const CasoTamanho& c = GetParam();
    ServidorBruto servidor;
    ServidorBruto::Resposta gerada = respostaGerada(c.tamanho, c.anunciada);
    auto gerados = std::make_shared<std::atomic<qint64>>(0);
    gerada.maisCorpo = [gerar = gerada.maisCorpo, gerados] {
        QByteArray pedaco = gerar();
        *gerados += pedaco.size();
        return pedaco;
    };
    servidor.responder(gerada);
    MensageiroFalso mensageiro;
    OpcoesTransporte opcoes;
    opcoes.tamanhoMaximo = c.limite;
    TransporteCurl transporte(mensageiro, opcoes);

    // What the request takes, not what earlier tests left resident (under
    // AddressSanitizer its quarantine keeps much of what they freed).
    const qint64 antes = zerarPico();
    const QString texto = transporte.enviarRequisicao(servidor.base() + u"/x"_s, {}, u"GET"_s, {});
    const qint64 picoDoProcesso = campoDoStatus("VmHWM:");

    if (c.chega) {
        EXPECT_EQ(texto.size(), c.tamanho);
        EXPECT_TRUE(texto.startsWith(u"Loteria Boa Sorte"_s));
        EXPECT_TRUE(mensageiro.mensagens.isEmpty());
        return;
    }
    EXPECT_EQ(texto.size(), 0) << "a cut-off answer must hand on nothing";
    EXPECT_EQ(mensageiro.mensagens, QStringList{falha});
    ASSERT_TRUE(antes > 0 && picoDoProcesso > 0) << "no resident or peak size in /proc/self/status";
    const qint64 pico = picoDoProcesso - antes;
    // The figure the README gives for a cut-off answer.
    std::printf("[ pico     ] %s: %lld MiB over the %lld MiB held before, a process peak of %lld MiB\n", c.nome,
                pico / mebibyte, antes / mebibyte, picoDoProcesso / mebibyte);
    // The text decoded up to the limit (a byte gives a unit of two bytes at
    // most), the old block beside the new while it grows (an allocator that
    // copies, as under AddressSanitizer, holds both), and some room besides.
    EXPECT_LT(pico, 3 * c.limite + 64 * mebibyte + quarentenaAsan)
        << "held " << pico / mebibyte << " MiB for a limit of " << c.limite / mebibyte << " MiB";
    if (c.recusadaNaCabeca) {
        EXPECT_LT(*gerados, c.limite) << "the client read the body of an answer whose declared size is past the limit";
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, TamanhoDaResposta, ::testing::ValuesIn(casosTamanho));

// The Content-Length of an answer to HEAD is that of a body that never comes.
TEST(TamanhoDaRespostaHead, TamanhoAnunciadoSemCorpoNaoEhFalha)
{
    ServidorBruto servidor;
    ServidorBruto::Resposta cabeca;
    cabeca.tamanhoAnunciado = gibibyte;
    servidor.responder(cabeca);
    MensageiroFalso mensageiro;
    TransporteCurl transporte(mensageiro, {});
    EXPECT_EQ(transporte.enviarRequisicao(servidor.base() + u"/x"_s, {}, u"HEAD"_s, {}), QString());
    EXPECT_TRUE(mensageiro.mensagens.isEmpty());
}

// The idle limit counts silence; a server that sends 2 KB every 300 ms is never
// silent for long, and only the limit on the whole request ends it.
TEST(TempoTotal, ServidorLentoMasConstanteTerminaNoLimiteTotal)
{
    ServidorBruto servidor;
    servidor.responder(respostaConstante(2048, 300ms, 20));  // 6 s in all
    MensageiroFalso mensageiro;
    OpcoesTransporte opcoes;
    opcoes.conexao = 1000ms;
    opcoes.ocioso = 1000ms;
    opcoes.total = 1500ms;
    TransporteCurl transporte(mensageiro, opcoes);
    EXPECT_EQ(transporte.enviarRequisicao(servidor.base() + u"/x"_s, {}, u"GET"_s, {}).size(), 0)
        << "the answer came whole: nothing ended the request at its total limit";
    EXPECT_EQ(mensageiro.mensagens, QStringList{falha});
}

// Whatever the environment names as a proxy, the request goes to the server.
TEST(SemProxy, OAmbienteNaoDesviaOPedido)
{
    ServidorBruto servidor;
    servidor.responder(200, "do servidor");
    ServidorBruto proxy;
    proxy.responder(200, "do proxy");
    const QByteArray enderecoProxy = proxy.base().toUtf8();

    const QList<QList<std::pair<const char*, QByteArray>>> casos = {
        {{"http_proxy", enderecoProxy}},
        {{"HTTP_PROXY", enderecoProxy}},  // curl reads only the lower-case name; others read this one
        {{"ALL_PROXY", enderecoProxy}},
        {{"all_proxy", enderecoProxy}},
        {{"http_proxy", enderecoProxy}, {"NO_PROXY", "outro.example"}, {"no_proxy", "outro.example"}},
        {{"ALL_PROXY", enderecoProxy}, {"NO_PROXY", ""}},
    };
    MensageiroFalso mensageiro;
    OpcoesTransporte opcoes;
    opcoes.conexao = 2s;
    opcoes.ocioso = 2s;
    TransporteCurl transporte(mensageiro, opcoes);
    for (const auto& variaveis : casos) {
        QByteArray nome;
        for (const auto& [variavel, valor] : variaveis)
            nome += QByteArray(variavel) + "=" + valor + " ";
        SCOPED_TRACE(nome.toStdString());
        const int antes = servidor.quantidade();
        const int antesNoProxy = proxy.quantidade();
        Ambiente ambiente;
        for (const auto& [variavel, valor] : variaveis)
            ambiente.definir(variavel, valor);

        EXPECT_EQ(transporte.enviarRequisicao(servidor.base() + u"/menupc"_s, {}, u"GET"_s, {}), u"do servidor"_s);
        EXPECT_EQ(proxy.quantidade(), antesNoProxy)
            << "the request went to the proxy: " << proxy.pedidos().value(antesNoProxy).linha.toStdString();
        EXPECT_EQ(servidor.quantidade(), antes + 1);
        EXPECT_EQ(servidor.pedidos().value(antes).linha, "GET /menupc HTTP/1.1");
        EXPECT_TRUE(mensageiro.mensagens.isEmpty());
    }
}

}  // namespace
