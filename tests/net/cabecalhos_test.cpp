#include "net/texto_requisicao.h"
#include "tests/net/ajuda_net.h"

using namespace Qt::StringLiterals;

namespace {

struct CasoCabecalhos {
    const char* nome;
    QString texto;
    QList<Cabecalho> esperados;
};

void PrintTo(const CasoCabecalhos& caso, std::ostream* os)
{
    *os << caso.nome;
}

const CasoCabecalhos casos[] = {
    {"uma linha", u"Accept: text/plain"_s, {{u"Accept"_s, u"text/plain"_s}}},
    {"duas linhas e uma sem separador entre elas",
     u"Accept: text/plain\r\nsem separador\r\nX-Um: 1"_s,
     {{u"Accept"_s, u"text/plain"_s}, {u"X-Um"_s, u"1"_s}}},
    {"dois pontos sem espaco", u"X:y"_s, {}},
    {"valor com dois pontos e espaco", u"X: a: b"_s, {{u"X"_s, u"a"_s}}},
    {"espacos em volta", u"  A  :  1"_s, {{u"A"_s, u"1"_s}}},
    {"tabulacoes ficam", u"\tA: 1\t"_s, {{u"\tA"_s, u"1\t"_s}}},
    {"vazio", QString(), {}},
    {"valor vazio", u"X: "_s, {{u"X"_s, QString()}}},
    {"linhas vazias puladas", u"\r\nA: 1\r\n\r\n"_s, {{u"A"_s, u"1"_s}}},
    {"LF sozinho nao corta", u"A: 1\nB: 2"_s, {{u"A"_s, u"1\nB"_s}}},
    {"linhas sem separador e uma com", u"sem\r\nnada: aqui\r\nX:y"_s, {{u"nada"_s, u"aqui"_s}}},
};

class LerCabecalhos : public ::testing::TestWithParam<CasoCabecalhos> {};

TEST_P(LerCabecalhos, SegueARegraDoTexto)
{
    EXPECT_EQ(lerCabecalhos(GetParam().texto), GetParam().esperados);
}

INSTANTIATE_TEST_SUITE_P(Casos, LerCabecalhos, ::testing::ValuesIn(casos));

class CabecalhosNoFio : public TransporteTeste {};

// On the wire: the fixed User-Agent, then what the text names, in its order;
// what could not be a header (bad name, a line break in the value) is left out.
TEST_F(CabecalhosNoFio, ChegamEmOrdemDepoisDoUserAgent)
{
    struct Caso {
        QString texto;
        QByteArray linhas;  // everything after the User-Agent line; Accept */* is curl's own
    };
    const QByteArray ua = "User-Agent: " + userAgentFixo.toUtf8() + "\r\n";
    const Caso casos[] = {
        {u"Accept: text/plain"_s, "Accept: text/plain\r\n"},
        {u"Accept: text/plain\r\nsem separador\r\nX-Um: 1"_s, "Accept: text/plain\r\nX-Um: 1\r\n"},
        {u"  A  :  1"_s, "Accept: */*\r\nA: 1\r\n"},
        {u"X: a: b"_s, "Accept: */*\r\nX: a\r\n"},
        {u"X: "_s, "Accept: */*\r\nX:\r\n"},
        {u"X:y"_s, "Accept: */*\r\n"},
        {QString(), "Accept: */*\r\n"},
        {u"A: 1\nB: 2"_s, "Accept: */*\r\n"},
        {u"Nome Ruim: 1\r\nBom: 2\r\n: vazio"_s, "Accept: */*\r\nBom: 2\r\n"},
        {u"Acentuação: sim"_s, "Accept: */*\r\n"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.texto.toStdString());
        enviar(u"/x"_s, {}, u"GET"_s, caso.texto);
        const auto recebidos = servidor.pedidos();
        ASSERT_FALSE(recebidos.isEmpty());
        const QByteArray& bruto = recebidos.last().bruto;
        const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(servidor.porta()) + "\r\n";
        EXPECT_EQ(bruto, "GET /x HTTP/1.1\r\n" + host + ua + caso.linhas + "\r\n");
    }
}

}  // namespace
