#include "net/texto_requisicao.h"
#include "tests/net/ajuda_net.h"

using namespace Qt::StringLiterals;

namespace {

struct CasoFio {
    QString url;
    QByteArray fio;
};

class UrlParaFio : public ::testing::TestWithParam<CasoFio> {};

TEST_P(UrlParaFio, EscapaSoOQueNaoPodeFicarCru)
{
    EXPECT_EQ(urlParaFio(GetParam().url), GetParam().fio);
}

INSTANTIATE_TEST_SUITE_P(Casos, UrlParaFio,
                         ::testing::Values(CasoFio{u"http://h:455/menupc&versao= 2.3&phone=C&timer=45296,52"_s,
                                                   "http://h:455/menupc&versao=%202.3&phone=C&timer=45296,52"},
                                           CasoFio{u"/a?b=c&d=e,f;g:h@i!$'()*+[]{}|^`\"<>\\%41"_s,
                                                   "/a?b=c&d=e,f;g:h@i!$'()*+[]{}|^`\"<>\\%41"},
                                           CasoFio{u"/x\r\nHost: y\t\u007f"_s, "/x%0D%0AHost:%20y%09%7F"},
                                           CasoFio{u"/a\0b"_s, "/a%00b"},
                                           CasoFio{u"/São José €"_s, "/S%C3%A3o%20Jos%C3%A9%20%E2%82%AC"}));

class CaminhoNoFio : public TransporteTeste {};

// Whatever the text of the URL holds, it reaches the request line as urlParaFio wrote it.
TEST_F(CaminhoNoFio, ChegaComoEscrito)
{
    const QString caminhos[] = {
        u"/menupc&versao= 2.3&phone=C&timer=45296,52"_s,
        u"/a/../b/./c//d?e=f&g=h"_s,
        u"/PesquisarJogosPeloCdigo=São José&user=1"_s,
        u"/x%2Fy%25z?q=a%26b"_s,
        u"/chaves{}|^`[]"_s,
    };
    for (const QString& caminho : caminhos) {
        SCOPED_TRACE(caminho.toStdString());
        enviar(caminho);
        const auto recebidos = servidor.pedidos();
        ASSERT_FALSE(recebidos.isEmpty());
        EXPECT_EQ(recebidos.last().linha, "GET " + urlParaFio(caminho) + " HTTP/1.1");
    }
    EXPECT_TRUE(mensageiro.mensagens.isEmpty());
}

}  // namespace
