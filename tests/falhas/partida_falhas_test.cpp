// Server faults at start-up, and contests of unusual shapes: what the player
// sees, whether the program goes on, and that cores.bin is left as it was.
#include "tests/falhas/apoio_falhas.h"

#include "common/caixa_cor.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString falha = u"falha ao conectar"_s;
const QString semDados = u"falha ao carregar os dados"_s;
const QByteArray coresGravadas = QByteArray::fromHex("010203000405060007080900ffffff00000000000000000000");

struct CasoPartida {
    const char* nome;
    ServidorBruto::Resposta resposta;
    QStringList mensagens;
    bool inicia;
};

void PrintTo(const CasoPartida& c, std::ostream* os)
{
    *os << c.nome;
}

ServidorBruto::Resposta cortada()
{
    ServidorBruto::Resposta r = resposta(200, concursoDeTeste());
    r.cortarNoMeio = true;
    return r;
}

ServidorBruto::Resposta paraPortaFechada()
{
    ServidorBruto::Resposta r = resposta(302, concursoDeTeste());
    r.cabecalhosExtra = {{"Location", "http://127.0.0.1:" + QByteArray::number(portaFechada()) + "/menupc"}};
    return r;
}

// One block, a byte every 20 ms: longer in all than the idle limit.
ServidorBruto::Resposta gotejada()
{
    ServidorBruto::Resposta r = resposta(200, "A\r\n45\r\n30\r\nB\r\n25\r\n\r\n");
    r.intervaloPorByte = 20ms;
    return r;
}

const CasoPartida casosPartida[] = {
    {"aceita e muda", muda(), {falha, semDados}, false},
    {"cortada no meio do corpo", cortada(), {falha, semDados}, false},
    {"status 404 vazio", resposta(404, ""), {falha, semDados}, false},
    {"302 para porta fechada", paraPortaFechada(), {falha, semDados}, false},
    {"lixo binario sem separador",
     resposta(200, QByteArray("\x00\xff\r\n\x7f\x80\r\r\n\n", 10), "application/octet-stream"),
     {semDados},
     false},
    {"64 MiB sem tamanho", grandeSemTamanho(), {falha, semDados}, false},
    {"1 GiB anunciado", enormeAnunciada(), {falha, semDados}, false},
    {"2 KB a cada 100 ms por 3 s", lentaMasConstante(), {falha, semDados}, false},
    {"um byte a cada 20 ms", gotejada(), {}, true},
};

class FalhaNaPartida : public ::testing::TestWithParam<CasoPartida> {};

TEST_P(FalhaNaPartida, MensagensEFimSemTocarNoArquivo)
{
    const CasoPartida& c = GetParam();
    JanelaTeste t;
    t.transporte = std::make_unique<TransporteCurl>(t.mensageiro, opcoesCurtas());
    escreverArquivo(caminhoCores(t), coresGravadas);
    t.servidor.responder(c.resposta);
    EXPECT_EQ(t.iniciarComoEsta(), c.inicia);
    EXPECT_EQ(t.mensageiro.mensagens, c.mensagens);
    EXPECT_EQ(t.codigoEncerramento, c.inicia ? std::nullopt : std::optional<int>(1));
    EXPECT_FALSE(t.janela->isVisible());
    EXPECT_EQ(lerArquivo(caminhoCores(t)).toHex(' '), coresGravadas.toHex(' '));
    if (c.inicia) {
        EXPECT_EQ(t.janela->Label1[0]->text(), u"45 %     A"_s);
        EXPECT_EQ(t.janela->Label2[0]->text(), u"B     25 %"_s);
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, FalhaNaPartida, ::testing::ValuesIn(casosPartida));

struct Legendas {
    QString label1, label6, label2;
    bool operator==(const Legendas&) const = default;
};

void PrintTo(const Legendas& l, std::ostream* os)
{
    *os << '[' << l.label1.toStdString() << " | " << l.label6.toStdString() << " | " << l.label2.toStdString() << ']';
}

// The captions concursoDeTeste gives row k.
Legendas doTeste(int k)
{
    const QString n = QString::number(k + 1);
    return {u"4"_s + n + u" %     Time"_s + n + u"a"_s, u"3"_s + n + u" %"_s,
            u"Time"_s + n + u"b     2"_s + n + u" %"_s};
}

struct CasoConcurso {
    const char* nome;
    QByteArray corpo;
    QList<Legendas> linhas;  // rows past the end of the list show only their number
};

void PrintTo(const CasoConcurso& c, std::ostream* os)
{
    *os << c.nome;
}

QList<Legendas> primeiras(int n)
{
    QList<Legendas> l;
    for (int k = 0; k < n; ++k)
        l << doTeste(k);
    return l;
}

const CasoConcurso casosConcurso[] = {
    {"0 blocos: so o separador", "\r\n\r\n", {}},
    {"10 blocos", concursoDeTeste(10), primeiras(10)},
    {"14 blocos", concursoDeTeste(14), primeiras(14)},
    {"16 blocos", concursoDeTeste(16), primeiras(14)},
    {"utf-8 invalido nos nomes",
     "S\xe3o\r\n45\r\n30\r\nGr\xeamio\r\n25\r\n\r\n",
     {{u"45 %     S\uFFFDo"_s, u"30 %"_s, u"Gr\uFFFDmio     25 %"_s}}},
    {"lixo binario com separador",
     QByteArray("\x00\xff\r\n\x80\x1b\r\n\r\n\xfe", 11),
     {{u"\uFFFD\x1b %     \0\uFFFD"_s, QString(), QString()}}},
};

class FormaDoConcurso : public ::testing::TestWithParam<CasoConcurso> {};

// Rows without a block keep only their number and can still be marked.
TEST_P(FormaDoConcurso, CadaLinhaMostraSoOSeuBloco)
{
    const CasoConcurso& c = GetParam();
    JanelaTeste t;
    ASSERT_TRUE(t.iniciar(c.corpo));
    EXPECT_TRUE(t.mensageiro.mensagens.isEmpty());
    Form1& j = *t.janela;
    for (int k = 0; k < linhasTabuleiro; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ((Legendas{j.Label1[k]->text(), j.Label6[k]->text(), j.Label2[k]->text()}), c.linhas.value(k));
        EXPECT_EQ(j.Label3[k]->text(), QString::number(k + 1));
    }
    j.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&j));
    QTest::mouseClick(j.Picture1[13], Qt::LeftButton);
    QTest::mouseClick(j.Picture3[13], Qt::LeftButton);
    QTest::mouseClick(j.Picture2[10], Qt::RightButton);
    EXPECT_EQ(j.Picture1[13]->cor(), 0x00FF0000);
    EXPECT_EQ(j.Picture3[13]->cor(), 0x00FF0000);
    EXPECT_EQ(j.Picture2[10]->cor(), 0x0000FFFF);
}

INSTANTIATE_TEST_SUITE_P(Casos, FormaDoConcurso, ::testing::ValuesIn(casosConcurso));

}  // namespace
