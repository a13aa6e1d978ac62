#include "net/texto_requisicao.h"
#include "tests/net/ajuda_net.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString falha = u"falha ao conectar"_s;

class Transporte : public TransporteTeste {};

// What the caller gets, and whether the player was told, for complete answers.
TEST_F(Transporte, StatusDecideSoAMensagem)
{
    struct Caso {
        int status;
        QByteArray corpo;
        bool avisa;
    };
    const Caso casos[] = {
        {200, "", false},
        {200, "linha\r\n\r\noutra", false},
        {500, "erro interno", true},
        {404, "", true},
        {204, "", true},
        {201, "criado", true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.status);
        mensageiro.mensagens.clear();
        servidor.responder(caso.status, caso.corpo);
        EXPECT_EQ(enviar(u"/x"_s), QString::fromUtf8(caso.corpo));
        EXPECT_EQ(mensageiro.mensagens, caso.avisa ? QStringList{falha} : QStringList{});
    }
}

TEST_F(Transporte, SemServidorAvisaUmaVezEDevolveVazio)
{
    const QString url = u"http://127.0.0.1:"_s + QString::number(portaFechada()) + u"/menupc"_s;
    EXPECT_EQ(transporte.enviarRequisicao(url, {}, u"GET"_s, {}), QString());
    EXPECT_EQ(mensageiro.mensagens, QStringList{falha});
}

// A transfer that fails on the way hands on nothing, not a piece taken for the whole.
TEST_F(Transporte, TransferenciaQueFalhaDevolveVazio)
{
    ServidorBruto::Resposta cortada;
    cortada.corpo = QByteArray(4000, 'a');
    cortada.cortarNoMeio = true;
    ServidorBruto::Resposta redirecionaFechada;
    redirecionaFechada.status = 302;
    redirecionaFechada.cabecalhosExtra = {
        {"Location", "http://127.0.0.1:" + QByteArray::number(portaFechada()) + "/y"}};
    ServidorBruto::Resposta redirecionaFtp;
    redirecionaFtp.status = 302;
    redirecionaFtp.corpo = "movido";
    redirecionaFtp.cabecalhosExtra = {{"Location", "ftp://127.0.0.1/arquivo"}};
    ServidorBruto::Resposta redirecionaSempre;
    redirecionaSempre.status = 302;
    redirecionaSempre.cabecalhosExtra = {{"Location", "/x"}};

    const std::pair<const char*, ServidorBruto::Resposta> casos[] = {
        {"cortada", cortada},
        {"redireciona para porta fechada", redirecionaFechada},
        {"redireciona para ftp", redirecionaFtp},
        {"redireciona sem fim", redirecionaSempre},
    };
    for (const auto& [nome, resposta] : casos) {
        SCOPED_TRACE(nome);
        mensageiro.mensagens.clear();
        servidor.responder(resposta);
        EXPECT_EQ(enviar(u"/x"_s), QString());
        EXPECT_EQ(mensageiro.mensagens, QStringList{falha});
    }
}

TEST_F(Transporte, RedirecionamentosTemLimite)
{
    servidor.responderCom([](const ServidorBruto::Pedido&) {
        ServidorBruto::Resposta r;
        r.status = 302;
        r.cabecalhosExtra = {{"Location", "/de-novo"}};
        return r;
    });
    enviar(u"/x"_s);
    // The first request and then as many redirects as allowed, not one more.
    EXPECT_EQ(servidor.quantidade(), opcoesCurtas().maxRedirecionamentos + 1);
}

TEST_F(Transporte, SegueRedirecionamento)
{
    servidor.responderCom([](const ServidorBruto::Pedido& p) {
        ServidorBruto::Resposta r;
        if (p.linha.startsWith("GET /velho ")) {
            r.status = 301;
            r.cabecalhosExtra = {{"Location", "/novo?a=1"}};
        } else {
            r.corpo = "chegou";
        }
        return r;
    });
    EXPECT_EQ(enviar(u"/velho"_s), u"chegou"_s);
    EXPECT_TRUE(mensageiro.mensagens.isEmpty());
    const auto recebidos = servidor.pedidos();
    ASSERT_EQ(recebidos.size(), 2);
    EXPECT_EQ(recebidos[1].linha, "GET /novo?a=1 HTTP/1.1");
    EXPECT_EQ(recebidos[1].cabecalho("User-Agent"), userAgentFixo.toUtf8());
}

TEST(TransporteOcioso, ServidorMudoTerminaEmFalha)
{
    ServidorBruto servidor;
    ServidorBruto::Resposta muda;
    muda.silencio = true;
    servidor.responder(muda);
    MensageiroFalso mensageiro;
    OpcoesTransporte opcoes;
    opcoes.ocioso = 300ms;
    TransporteCurl transporte(mensageiro, opcoes);
    EXPECT_EQ(transporte.enviarRequisicao(servidor.base() + u"/menupc"_s, {}, u"GET"_s, {}), QString());
    EXPECT_EQ(mensageiro.mensagens, QStringList{falha});
}

// The idle limit counts silence, not the length of the whole transfer.
TEST(TransporteOcioso, RespostaLentaMasContinuaChega)
{
    ServidorBruto servidor;
    ServidorBruto::Resposta lenta;
    lenta.corpo = "devagar e sempre";
    lenta.intervaloPorByte = 100ms;
    servidor.responder(lenta);
    MensageiroFalso mensageiro;
    OpcoesTransporte opcoes;
    opcoes.ocioso = 1000ms;
    TransporteCurl transporte(mensageiro, opcoes);
    EXPECT_EQ(transporte.enviarRequisicao(servidor.base() + u"/x"_s, {}, u"GET"_s, {}), u"devagar e sempre"_s);
    EXPECT_TRUE(mensageiro.mensagens.isEmpty());
}

TEST_F(Transporte, GetSemCorpoLevaSoOUserAgent)
{
    enviar(u"/menupc"_s);
    const auto pedido = unicoPedido();
    EXPECT_EQ(pedido.linha, "GET /menupc HTTP/1.1");
    EXPECT_EQ(pedido.cabecalho("User-Agent"),
              "Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
              "Chrome/83.0.4103.106 Safari/537.36 Edg/83.0.478.54");
    QList<QByteArray> nomes;
    for (const auto& [nome, valor] : pedido.cabecalhos)
        nomes << nome.toLower();
    // Host and Accept are the HTTP client's own; nothing else, no body.
    EXPECT_EQ(nomes, (QList<QByteArray>{"host", "user-agent", "accept"}));
    EXPECT_TRUE(pedido.corpo.isEmpty());
}

TEST_F(Transporte, CorpoTrocaApostrofosPorAspas)
{
    struct Caso {
        QString metodo;
        QString corpo;
        QByteArray noFio;
    };
    const Caso casos[] = {
        {u"POST"_s, u"copo d'água, 'sim'"_s, "copo d\"\xc3\xa1gua, \"sim\""},
        {u"POST"_s, u"sem apostrofo \"aspas\" `crase` ´agudo"_s,
         "sem apostrofo \"aspas\" `crase` \xc2\xb4"
         "agudo"},
        {u"PUT"_s, u"x'y"_s, "x\"y"},
        {u"GET"_s, u"a'b"_s, "a\"b"},
        {u"POST"_s, QString(), ""},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.corpo.toStdString());
        const int antes = servidor.quantidade();
        const QString original = caso.corpo;
        transporte.enviarRequisicao(servidor.base() + u"/x"_s, caso.corpo, caso.metodo, {});
        EXPECT_EQ(caso.corpo, original);
        const auto recebidos = servidor.pedidos();
        ASSERT_EQ(recebidos.size(), antes + 1);
        const auto& pedido = recebidos.last();
        EXPECT_EQ(pedido.linha, caso.metodo.toUtf8() + " /x HTTP/1.1");
        EXPECT_EQ(pedido.corpo, caso.noFio);
        EXPECT_EQ(pedido.cabecalho("Content-Length"), QByteArray::number(caso.noFio.size()));
        if (!caso.noFio.isEmpty()) {
            EXPECT_EQ(pedido.cabecalho("Content-Type"), "text/plain;charset=UTF-8");
        }
        EXPECT_TRUE(pedido.cabecalho("Expect").isEmpty());
    }
}

TEST_F(Transporte, CorpoGrandeChegaInteiro)
{
    const QString corpo = QString(200000, u'\'');
    transporte.enviarRequisicao(servidor.base() + u"/x"_s, corpo, u"POST"_s, {});
    EXPECT_EQ(unicoPedido().corpo, QByteArray(200000, '"'));
}

TEST_F(Transporte, MetodoQueNaoEhTokenNaoSaiEAvisa)
{
    for (const QString& metodo : {u"GET /y HTTP/1.1\r\nX:"_s, QString(), u"PÔR"_s}) {
        SCOPED_TRACE(metodo.toStdString());
        mensageiro.mensagens.clear();
        EXPECT_EQ(enviar(u"/x"_s, {}, metodo), QString());
        EXPECT_EQ(mensageiro.mensagens, QStringList{falha});
    }
    EXPECT_EQ(servidor.quantidade(), 0);
}

TEST_F(Transporte, OutroMetodoVaiNaLinha)
{
    servidor.responder(200, "apagado");
    EXPECT_EQ(enviar(u"/x"_s, {}, u"DELETE"_s), u"apagado"_s);
    EXPECT_EQ(unicoPedido().linha, "DELETE /x HTTP/1.1");
}

TEST_F(Transporte, HeadNaoEsperaCorpo)
{
    EXPECT_EQ(enviar(u"/x"_s, {}, u"HEAD"_s), QString());
    EXPECT_EQ(unicoPedido().linha, "HEAD /x HTTP/1.1");
    EXPECT_TRUE(mensageiro.mensagens.isEmpty());
}

}  // namespace
