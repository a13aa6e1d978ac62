// Server faults while the program runs: the searches, opening a line and the
// rankings each show what they got, and the marks, the earlier result list
// and cores.bin stay as they were.
#include "tests/falhas/apoio_falhas.h"

#include "common/lista_texto.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString falha = u"falha ao conectar"_s;
const QString semResultados = u"sem resultados"_s;
const QString semDados = u"sem dados"_s;

// A theme of its own, so that a write of the default theme would show.
const QByteArray coresGravadas = QByteArray::fromHex("010203000405060007080900ffffff00000000000000000000");

struct Caso {
    const char* nome;
    std::optional<ServidorBruto::Resposta> resposta;  // none: nothing listens any more
    QStringList mensagensBusca;
    QStringList linhasBusca;
    QString rotuloBusca;
    QStringList mensagensJanela;              // opening a line, then a ranking
    std::optional<QStringList> linhasJanela;  // what the secondary window showed, each time
};

void PrintTo(const Caso& c, std::ostream* os)
{
    *os << c.nome;
}

ServidorBruto::Resposta cortada()
{
    ServidorBruto::Resposta r = resposta(200, QByteArray("bolao;1\r\n").repeated(500));
    r.cortarNoMeio = true;
    return r;
}

ServidorBruto::Resposta paraPortaFechada()
{
    ServidorBruto::Resposta r = resposta(302, "movido");
    r.cabecalhosExtra = {{"Location", "http://127.0.0.1:" + QByteArray::number(portaFechada()) + "/x"}};
    return r;
}

// Twice the idle limit in all, one byte every 20 ms.
ServidorBruto::Resposta gotejada()
{
    ServidorBruto::Resposta r = resposta(200, "a;1\r\nb;22\r\nc;333\r\n");
    r.intervaloPorByte = 20ms;
    return r;
}

const QByteArray lixo("\x00\xff\xfe\r\n\x01\x80;\x1b[2J\r\n", 14);

const QStringList nada;
const QStringList deLixo{u"\0\uFFFD\uFFFD"_s, u"\x01\uFFFD;\x1b[2J"_s};
const QStringList gotas{u"a;1"_s, u"b;22"_s, u"c;333"_s};

const Caso casos[] = {
    {"recusada",
     std::nullopt,
     {falha, semResultados},
     nada,
     semResultados,
     {falha, semDados, falha, semDados},
     std::nullopt},
    {"aceita e muda",
     muda(),
     {falha, semResultados},
     nada,
     semResultados,
     {falha, semDados, falha, semDados},
     std::nullopt},
    {"cortada no meio do corpo",
     cortada(),
     {falha, semResultados},
     nada,
     semResultados,
     {falha, semDados, falha, semDados},
     std::nullopt},
    {"status 500",
     resposta(500, "erro interno"),
     {falha},
     {u"erro interno"_s},
     u"1 resultado"_s,
     {falha, falha},
     QStringList{u"erro interno"_s}},
    {"status 404 vazio",
     resposta(404, ""),
     {falha, semResultados},
     nada,
     semResultados,
     {falha, semDados, falha, semDados},
     std::nullopt},
    {"302 para porta fechada",
     paraPortaFechada(),
     {falha, semResultados},
     nada,
     semResultados,
     {falha, semDados, falha, semDados},
     std::nullopt},
    {"64 MiB sem tamanho",
     grandeSemTamanho(),
     {falha, semResultados},
     nada,
     semResultados,
     {falha, semDados, falha, semDados},
     std::nullopt},
    {"1 GiB anunciado",
     enormeAnunciada(),
     {falha, semResultados},
     nada,
     semResultados,
     {falha, semDados, falha, semDados},
     std::nullopt},
    {"2 KB a cada 100 ms por 3 s",
     lentaMasConstante(),
     {falha, semResultados},
     nada,
     semResultados,
     {falha, semDados, falha, semDados},
     std::nullopt},
    {"um byte a cada 20 ms", gotejada(), {}, gotas, u"3 resultados"_s, {}, gotas},
    {"utf-8 invalido",
     resposta(200, "S\xe3o Jos\xe9;1\r\nok;2\r\n"),
     {},
     {u"S\uFFFDo Jos\uFFFD;1"_s, u"ok;2"_s},
     u"2 resultados"_s,
     {},
     QStringList{u"S\uFFFDo Jos\uFFFD;1"_s, u"ok;2"_s}},
    {"lixo binario", resposta(200, lixo, "application/octet-stream"), {}, deLixo, u"2 resultados"_s, {}, deLixo},
};

class FalhaDoServidorEmUso : public ::testing::TestWithParam<Caso> {
protected:
    void SetUp() override
    {
        servidor = std::make_unique<ServidorBruto>();
        servidor->responder(200, concursoDeTeste());
        t.enderecoForcado = servidor->base();
        t.transporte = std::make_unique<TransporteCurl>(t.mensageiro, opcoesCurtas());
        escreverArquivo(caminhoCores(t), coresGravadas);
        ASSERT_TRUE(t.iniciarComoEsta());
        t.janela->show();

        Form1& j = *t.janela;
        j.tabuleiro().pintar(0, Coluna::Um, 0x00030201);
        j.tabuleiro().pintar(7, Coluna::X, 0x00060504);
        j.tabuleiro().pintar(13, Coluna::Dois, 0x00090807);
        j.List1->definirLinhas({u"Loteria A;1"_s, u"Loteria B;2"_s});
        j.List1->selecionar(1);
        j.Label7->setText(u"2 resultados"_s);
        antes = retratar(t);

        if (GetParam().resposta)
            servidor->responder(*GetParam().resposta);
        else
            servidor.reset();
    }

    std::unique_ptr<ServidorBruto> servidor;
    JanelaTeste t;
    Retrato antes;
};

TEST_P(FalhaDoServidorEmUso, CadaPedidoMostraOQueVeioENadaSePerde)
{
    const Caso& c = GetParam();
    Form1& j = *t.janela;
    t.mensageiro.mensagens.clear();
    {
        FecharModais modais;
        j.processarClique();
        j.menu_rank1->trigger();
        EXPECT_EQ(t.mensageiro.mensagens, c.mensagensJanela);
        const QList<QStringList> esperadas = c.linhasJanela ? QList<QStringList>{*c.linhasJanela, *c.linhasJanela}
                                                            : QList<QStringList>{};
        EXPECT_EQ(modais.vistas, esperadas);
    }
    EXPECT_EQ(retratar(t), antes) << "opening a line and a ranking leave the main window alone";

    t.mensageiro.mensagens.clear();
    j.Command1->click();
    EXPECT_EQ(t.mensageiro.mensagens, c.mensagensBusca);
    EXPECT_EQ(j.List1->linhas(), c.linhasBusca);
    EXPECT_EQ(j.Label7->text(), c.rotuloBusca);
    const Retrato depois = retratar(t);
    EXPECT_EQ(depois.marcas, antes.marcas);
    EXPECT_EQ(depois.caixas, antes.caixas);
    EXPECT_EQ(depois.cores.toHex(' '), coresGravadas.toHex(' '));
    EXPECT_FALSE(t.codigoEncerramento);
}

INSTANTIATE_TEST_SUITE_P(Casos, FalhaDoServidorEmUso, ::testing::ValuesIn(casos));

// 50 MB in one answer: every line is listed and counted, none is lost.
TEST(RespostaEnorme, CinquentaMegabytesChegamInteiros)
{
    JanelaTeste t;
    constexpr int quantas = 655360;  // lines of 78 characters and CR LF
    QByteArray corpo;
    corpo.reserve(qsizetype(quantas) * 80);
    for (int i = 0; i < quantas; ++i) {
        QByteArray linha = "Loteria Boa Sorte - Sao Paulo/SP - 3 duplos 2 triplos - R$ 12,50;" + QByteArray::number(i);
        linha.append(78 - linha.size(), '.');
        corpo += linha + "\r\n";
    }
    ASSERT_GE(corpo.size(), 50 * 1000 * 1000);
    t.servidor.responderCom([&corpo](const ServidorBruto::Pedido& p) {
        ServidorBruto::Resposta r;
        r.corpo = p.linha.startsWith("GET /menupc") ? concursoDeTeste() : corpo;
        return r;
    });
    ASSERT_TRUE(t.iniciarComoEsta());
    t.janela->Command1->click();
    Form1& j = *t.janela;
    EXPECT_TRUE(t.mensageiro.mensagens.isEmpty());
    ASSERT_EQ(j.List1->quantidade(), quantas);
    EXPECT_EQ(j.Label7->text(), QString::number(quantas) + u" resultados"_s);
    EXPECT_EQ(j.List1->linhas().first(), QString::fromLatin1(corpo.left(78)));
    EXPECT_EQ(j.List1->linhas().last(), QString::fromLatin1(corpo.right(80).left(78)));
}

}  // namespace
