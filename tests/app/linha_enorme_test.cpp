// A search answered with one enormous line (no line break at all): what it
// costs the client in memory, and what the player sees of it.
#include "tests/app/janela_teste.h"
#include "tests/app/vista_apoio.h"

#include "app/programa.h"
#include "common/lista_texto.h"
#include "tests/common/memoria.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 mebibyte = 1024 * 1024;

const QByteArray trecho = "Loteria Boa Sorte - Sao Paulo/SP - 3 duplos 2 triplos - R$ 12,50 - 40 cotas - ";
const QByteArray final = "|FIM";

// One line of `tamanho` bytes, made as it is sent: the test's server holds
// no copy of it, so the process's peak is the client's.
ServidorBruto::Resposta linhaSemFim(qint64 tamanho)
{
    const qint64 trechos = (tamanho - final.size()) / trecho.size();
    ServidorBruto::Resposta r;
    r.tamanhoAnunciado = trechos * trecho.size() + final.size();
    const QByteArray bloco = trecho.repeated(16384);
    r.maisCorpo = [bloco, falta = trechos, fim = false]() mutable {
        if (falta == 0) {
            if (std::exchange(fim, true))
                return QByteArray();
            return final;
        }
        const qint64 agora = std::min<qint64>(falta, 16384);
        falta -= agora;
        return bloco.left(qsizetype(agora * trecho.size()));
    };
    return r;
}

// What the list's viewport shows on the window's surface, once it is painted.
QImage vistaPintada(Form1& j)
{
    QApplication::processEvents();  // the rows laid out first
    j.List1->viewport()->repaint();
    const QImage* superficie = superficiePintada(&j);
    return superficie ? superficie->copy(areaNaJanela(j.List1->viewport())) : QImage();
}

class LinhaEnorme : public ::testing::TestWithParam<int> {};

// The line costs the client at most 4 bytes a character over what it held
// before the search (its text is 2), and is shown whole: the horizontal
// scroll ends where the line ends, and wherever it stands the line is drawn.
TEST_P(LinhaEnorme, CabeEmQuatroBytesPorCaractereEApareceInteira)
{
    const qint64 tamanho = GetParam() * mebibyte;
    prepararAplicacao();
    JanelaTeste t;
    const ServidorBruto::Resposta linha = linhaSemFim(tamanho);
    const qint64 caracteres = *linha.tamanhoAnunciado;
    t.servidor.responderCom([&linha](const ServidorBruto::Pedido& p) {
        if (!p.linha.startsWith("GET /menupc"))
            return linha;
        ServidorBruto::Resposta r;
        r.corpo = concursoDeTeste();
        return r;
    });
    ASSERT_TRUE(t.iniciarComoEsta());
    Form1& j = *t.janela;
    ASSERT_TRUE(mostrarEEsperar(&j));
    ASSERT_NE(superficiePintada(&j), nullptr) << "no painted surface to read";

    const qint64 antes = zerarPico();
    QTest::mouseClick(j.Command1, Qt::LeftButton);
    QScrollBar* rolagem = j.List1->horizontalScrollBar();
    const QImage noInicio = vistaPintada(j);
    rolagem->setValue(rolagem->maximum() / 2);
    const QImage noMeio = vistaPintada(j);
    rolagem->setValue(rolagem->maximum());
    const QImage noFim = vistaPintada(j);
    const qint64 pico = campoDoStatus("VmHWM:") - antes;

    ASSERT_TRUE(antes > 0 && pico > 0) << "no resident or peak size in /proc/self/status";
    std::printf("[ pico     ] %lld MiB line: %lld MiB over the %lld MiB held before (a process peak of %lld MiB),"
                " %.2f bytes a character\n",
                GetParam() * 1LL, pico / mebibyte, antes / mebibyte, (pico + antes) / mebibyte,
                double(pico) / double(caracteres));
    EXPECT_LE(pico, 4 * caracteres + quarentenaAsan)
        << "the line took " << double(pico) / double(caracteres) << " bytes a character";
    EXPECT_EQ(j.Label7->text(), u"1 resultado"_s);
    ASSERT_EQ(j.List1->quantidade(), 1);
    const QString guardada = j.List1->linhas().at(0);
    EXPECT_EQ(guardada.size(), caracteres);
    EXPECT_TRUE(guardada.startsWith(QString::fromLatin1(trecho)) && guardada.endsWith(QString::fromLatin1(final)));

    // As wide as its characters' advances, and scrolled to the end its last
    // character stands at the right, where only the row's margin follows it.
    QFont fonte = j.List1->font();
    fonte.setKerning(false);
    const QFontMetricsF medidas(fonte, j.List1->viewport());
    const qreal largura = double((caracteres - final.size()) / trecho.size())
                              * medidas.horizontalAdvance(QString::fromLatin1(trecho))
                          + medidas.horizontalAdvance(QString::fromLatin1(final));
    const int vista = j.List1->viewport()->width();
    EXPECT_NEAR(rolagem->maximum(), largura - vista, 16) << "the scroll must end where the line ends";

    const QColor fundo = noFim.pixelColor(noFim.width() - 1, noFim.height() - 1);
    const QRect fileira = j.List1->visualRect(j.List1->model()->index(0, 0)).intersected(QRect(QPoint(), noFim.size()));
    const auto [primeira, ultima] = colunasComTinta(noFim, fileira, fundo);
    EXPECT_GT(ultima, vista - 12) << "scrolled to the end, the line's end must stand at the right";
    const QRect mais = fileira.translated(0, fileira.height());
    EXPECT_EQ(colunasComTinta(noFim, mais, fundo).first, -1) << "the line is drawn in its own row only";
    for (const auto& [nome, imagem] : {std::pair{"start", &noInicio}, std::pair{"middle", &noMeio}}) {
        SCOPED_TRACE(nome);
        const auto [esquerda, direita] = colunasComTinta(*imagem, fileira, fundo);
        EXPECT_LT(esquerda, 12) << "the line must be drawn from the left of the list";
        EXPECT_GT(direita, vista - 12) << "the line must be drawn to the right of the list, never cut short";
    }
}

INSTANTIATE_TEST_SUITE_P(Megabytes, LinhaEnorme, ::testing::Values(10, 30));

}  // namespace
