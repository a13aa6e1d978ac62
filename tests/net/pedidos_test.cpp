#include "net/pedidos.h"
#include "net/texto_requisicao.h"
#include "tests/net/ajuda_net.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

const QString hora = u"45296,52"_s;
const QString user = u"-1234567"_s;
const QString palpitesVazios = QString(u"CRLF"_s).repeated(14);

class PedidosNoFio : public TransporteTeste {
protected:
    ServidorBruto::Pedido mandar(const QString& url)
    {
        const int antes = servidor.quantidade();
        transporte.enviarRequisicao(url, {}, u"GET"_s, {});
        const auto recebidos = servidor.pedidos();
        EXPECT_EQ(recebidos.size(), antes + 1);
        return recebidos.value(recebidos.size() - 1);
    }
};

// Each request as the server reads it: the pieces in their order, the space
// after "versao=" as %20, and only the GET line with the fixed User-Agent.
TEST_F(PedidosNoFio, OsSeisPedidos)
{
    const QString b = servidor.base();
    const QString pick = u"1X2,RA,CRLF"_s.repeated(4) + u"1X2,RA,CRLF1X2,RA,"_s;
    const std::pair<QString, QByteArray> casos[] = {
        {pedidos::concurso(b, hora), "/menupc&versao=%202.3&phone=C&timer=45296,52"},
        {pedidos::pesquisaBoloes(b, 0, 0, palpitesVazios, user, hora),
         "/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=0&ap=0&mat="
         "CRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLF&user=-1234567&timer=45296,52"},
        {pedidos::pesquisaBoloes(b, 5, 3, pick, u"42"_s, u"0.5"_s),
         "/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=5&ap=3&mat="
         "1X2,RA,CRLF1X2,RA,CRLF1X2,RA,CRLF1X2,RA,CRLF1X2,RA,CRLF1X2,RA,&user=42&timer=0.5"},
        {pedidos::pesquisaLoterica(b, u"12345"_s, user, hora),
         "/PesquisarJogosPeloCdigo=12345&user=-1234567&versao=%202.3&phone=C&timer=45296,52"},
        {pedidos::pesquisaLoterica(b, u"São José & Filhos #2 +100%"_s, user, hora),
         "/PesquisarJogosPeloCdigo=S%C3%A3o%20Jos%C3%A9%20%26%20Filhos%20%232%20%2B100%25"
         "&user=-1234567&versao=%202.3&phone=C&timer=45296,52"},
        {pedidos::detalhesLoterica(b, u"Lotérica Sorte;123/4?a=b"_s, user, hora),
         "/loteca.php?PegarLoterica=Lot%C3%A9rica%20Sorte%3B123%2F4%3Fa%3Db"
         "&versao=%202.3&phone=C&user=-1234567&timer=45296,52"},
        {pedidos::rankingSecos(b, user, hora),
         "/controle.php?rankings=user=-1234567&nomeapp=ravelta_app&versao=%202.3&phone=C"
         "&timer=45296,52"},
        {pedidos::rankingPontos(b, user, hora),
         "/controle.php?rankings2=user=-1234567&nomeapp=ravelta_app&versao=%202.3&phone=C"
         "&timer=45296,52"},
    };
    for (const auto& [url, caminho] : casos) {
        SCOPED_TRACE(url.toStdString());
        const auto pedido = mandar(url);
        EXPECT_EQ(pedido.linha, "GET " + caminho + " HTTP/1.1");
        EXPECT_EQ(pedido.cabecalho("User-Agent"), userAgentFixo.toUtf8());
        EXPECT_TRUE(pedido.corpo.isEmpty());
    }
    EXPECT_FALSE(mandar(pedidos::concurso(b, hora)).linha.contains("user="));
    EXPECT_TRUE(mensageiro.mensagens.isEmpty());
}

// The value between `antes` and `depois` in the request line, as a server that
// decodes percent-encoding reads it.
QString valorLido(const QByteArray& linha, const QByteArray& antes, const QByteArray& depois)
{
    const qsizetype inicio = linha.indexOf(antes) + antes.size();
    return QUrl::fromPercentEncoding(linha.mid(inicio, linha.indexOf(depois, inicio) - inicio));
}

// Whatever the player typed or the list showed, the server reads back that very
// text, and nothing after it is lost or changed.
TEST_F(PedidosNoFio, TextosDeForaVoltamIguais)
{
    const QString textos[] = {
        u"São José & Filhos #2 +100%"_s, u"a=b&user=9&timer=1"_s,
        u"?/#%23%%20;,:@!$'()*"_s,       u"Loterica Boa Sorte; Rua 7, nº 12 - Centro"_s,
        u"tab\tquebra\r\nfim"_s,         u"€ 😀 ção"_s,
    };
    for (const QString& texto : textos) {
        SCOPED_TRACE(texto.toStdString());
        const auto busca = mandar(pedidos::pesquisaLoterica(servidor.base(), texto, user, hora));
        EXPECT_EQ(valorLido(busca.linha, "PeloCdigo=", "&user="), texto);
        EXPECT_TRUE(busca.linha.endsWith("&user=-1234567&versao=%202.3&phone=C&timer=45296,52 HTTP/1.1"));
        const auto detalhe = mandar(pedidos::detalhesLoterica(servidor.base(), texto, user, hora));
        EXPECT_EQ(valorLido(detalhe.linha, "PegarLoterica=", "&versao="), texto);
        EXPECT_TRUE(detalhe.linha.endsWith("&versao=%202.3&phone=C&user=-1234567&timer=45296,52 HTTP/1.1"));
    }
}

TEST(CodificarComponente, SoOsNaoReservadosFicam)
{
    const std::pair<QString, QString> casos[] = {
        {QString(), QString()},
        {u"AZaz09-._~"_s, u"AZaz09-._~"_s},
        {u" &=?#/+%;,:@"_s, u"%20%26%3D%3F%23%2F%2B%25%3B%2C%3A%40"_s},
        {u"é€"_s, u"%C3%A9%E2%82%AC"_s},
        {u"\r\n\u007f"_s, u"%0D%0A%7F"_s},
    };
    for (const auto& [valor, codificado] : casos)
        EXPECT_EQ(pedidos::codificarComponente(valor), codificado) << valor.toStdString();
}

TEST(EnderecoServidor, HttpHostConfiguradoPorta455)
{
    EXPECT_EQ(pedidos::enderecoServidor(), u"http://"_s + QString::fromUtf8(QUINVARA_HOST) + u":455"_s);
}

}  // namespace
