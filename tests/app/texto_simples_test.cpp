// Texts from the server or the player are painted as they come: a tag is
// shown as typed, an entity is not decoded, and every space is kept.
#include "tests/app/janela_teste.h"
#include "tests/common/impressao_qt.h"

#include "common/lista_texto.h"
#include "common/mensageiro_qt.h"
#include "search/form2.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Width from the leftmost to the rightmost pixel that differs from the top left corner.
int larguraDaTinta(const QImage& imagem)
{
    const int fundo = qGray(imagem.pixel(0, 0));
    int esquerda = imagem.width();
    int direita = -1;
    for (int y = 0; y < imagem.height(); ++y) {
        for (int x = 0; x < imagem.width(); ++x) {
            if (std::abs(qGray(imagem.pixel(x, y)) - fundo) > 80) {
                esquerda = std::min(esquerda, x);
                direita = std::max(direita, x);
            }
        }
    }
    return direita < 0 ? 0 : direita - esquerda + 1;
}

// The same text drawn as plain characters in the same font.
int larguraSimples(const QString& texto, const QFont& fonte)
{
    const QFontMetrics medidas(fonte);
    QImage imagem(medidas.horizontalAdvance(texto) + 20, medidas.height() + 4, QImage::Format_RGB32);
    imagem.fill(Qt::white);
    QPainter pintor(&imagem);
    pintor.setFont(fonte);
    pintor.setPen(Qt::black);
    pintor.drawText(10, medidas.ascent() + 2, texto);
    pintor.end();
    return larguraDaTinta(imagem);
}

// Tags, an entity and runs of spaces: rich text would show far less of it.
const QByteArray timeA = "<b>Gx</b>";
const QByteArray timeB = "&lt;i&gt;";
const QByteArray meio = "<i>";
const QString linhaDaLista = u"<b>Loteria</b>     &amp; Cia;1"_s;

void esperarLargura(const QImage& pintado, const QString& texto, const QFont& fonte)
{
    const int esperada = larguraSimples(texto, fonte);
    ASSERT_GT(esperada, 0);
    // Rich text lays out a little wider than a plain drawing; markup or collapsed spaces lose far more.
    EXPECT_NEAR(larguraDaTinta(pintado), esperada, std::max(3.0, esperada * 0.06))
        << "painted as markup? " << texto.toStdString();
}

TEST(TextoSimples, BoardLabelsShowTheContestsTextsAsTheyCome)
{
    JanelaTeste t;
    // Block 0 is read with its lines in this order: team, percentage, X, team, percentage.
    const QByteArray resposta = timeA + "\r\n47\r\n" + meio + "\r\n" + timeB + "\r\n21\r\n\r\n" + concursoDeTeste(13);
    ASSERT_TRUE(t.iniciar(resposta));
    Form1& j = *t.janela;
    j.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&j));
    const struct {
        QLabel* rotulo;
        QString texto;
    } casos[] = {
        {j.Label1[0], u"47 %     <b>Gx</b>"_s},
        {j.Label2[0], u"&lt;i&gt;     21 %"_s},
        {j.Label6[0], u"<i> %"_s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        ASSERT_EQ(c.rotulo->text(), c.texto);
        // Room for the whole text: the middle label is narrower than it.
        c.rotulo->resize(std::max(c.rotulo->width(), QFontMetrics(c.rotulo->font()).horizontalAdvance(c.texto) + 8),
                         c.rotulo->height());
        esperarLargura(c.rotulo->grab().toImage(), c.texto, c.rotulo->font());
    }
}

TEST(TextoSimples, MessageBoxesShowTheirTextAsItIs)
{
    MensageiroQt caixas;
    // Automatic detection looks at the first line only.
    const QString texto = u"<b>Sem</b>     &lt;acesso&gt;\r\nerro 5"_s;
    QImage pintado;
    QFont fonte;
    QString mostrado;
    quandoModalAbrir([&](QWidget* modal) {
        auto* rotulo = modal->findChild<QLabel*>(u"qt_msgbox_label"_s);
        if (rotulo) {
            pintado = rotulo->grab().toImage();
            fonte = rotulo->font();
            mostrado = rotulo->text();
        }
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    caixas.informar(texto);
    ASSERT_EQ(mostrado, texto);
    // The first of its two lines.
    const QImage primeira = pintado.copy(0, 0, pintado.width(), pintado.height() / 2);
    esperarLargura(primeira, u"<b>Sem</b>     &lt;acesso&gt;"_s, fonte);
}

// The lines of a list.
class ListaSimples : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.servidor.responderCom([](const ServidorBruto::Pedido& p) {
            ServidorBruto::Resposta r;
            r.corpo = p.linha.startsWith("GET /menupc") ? concursoDeTeste() : linhaDaLista.toUtf8() + "\r\n";
            return r;
        });
        ASSERT_TRUE(t.iniciarComoEsta());
        t.janela->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(t.janela.get()));
    }
    static void verificarLista(ListaTexto* lista)
    {
        const QModelIndex primeira = lista->model()->index(0, 0);
        ASSERT_TRUE(primeira.isValid());
        QRect linha = lista->visualRect(primeira);
        linha.setWidth(lista->viewport()->width());
        esperarLargura(lista->viewport()->grab(linha).toImage(), linhaDaLista, lista->font());
    }
    JanelaTeste t;
};

TEST_F(ListaSimples, ResultListShowsTheLineAsItCame)
{
    QTest::mouseClick(t.janela->Command1, Qt::LeftButton);
    ASSERT_EQ(t.janela->List1->quantidade(), 1);
    verificarLista(t.janela->List1);
}

TEST_F(ListaSimples, DetailsWindowShowsTheLineAsItCame)
{
    bool visto = false;
    quandoModalAbrir([&visto](QWidget* modal) {
        auto* f = qobject_cast<Form2*>(modal);
        if (f && QTest::qWaitForWindowExposed(f)) {
            visto = true;
            verificarLista(f->List1);
        }
        modal->close();
    });
    t.janela->menu_rank1->trigger();
    EXPECT_TRUE(visto);
}

}  // namespace
