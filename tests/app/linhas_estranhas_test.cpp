// Texts from the server that could move or break what the player sees:
// names in scripts written right to left, control characters inside a line,
// direction controls in the board's captions. What is checked is what was
// painted, read from the window's surface.
#include "tests/app/janela_teste.h"
#include "tests/app/vista_apoio.h"

#include "app/programa.h"
#include "common/lista_texto.h"
#include "common/caixa_cor.h"
#include "search/form2.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QByteArray bloco(const QString& time1, const QString& p1, const QString& px, const QString& time2, const QString& p2)
{
    return QStringList{time1, p1, px, time2, p2}.join(u"\r\n"_s).toUtf8() + "\r\n\r\n";
}

const QByteArray blocoLimpo = bloco(u"Flamengo"_s, u"45"_s, u"30"_s, u"Vasco"_s, u"25"_s);

// The start-up contest as the test sets it, then what the test wants the searches to get.
class LinhasEstranhas : public ::testing::Test {
protected:
    void iniciar(const QByteArray& concurso)
    {
        prepararAplicacao();
        t.servidor.responderCom([this, concurso](const ServidorBruto::Pedido& p) {
            ServidorBruto::Resposta r;
            r.corpo = p.linha.startsWith("GET /menupc") ? concurso : resposta;
            return r;
        });
        ASSERT_TRUE(t.iniciarComoEsta());
        ASSERT_TRUE(mostrarEEsperar(&j()));
        ASSERT_NE(superficiePintada(&j()), nullptr) << "no painted surface to read";
    }
    Form1& j() { return *t.janela; }
    QByteArray ultimoAlvo() const
    {
        const QByteArray linha = t.servidor.pedidos().last().linha;
        return linha.mid(4, linha.lastIndexOf(' ') - 4);
    }
    JanelaTeste t;
    QByteArray resposta;
};

// What `w` shows on its window's surface, once everything pending is painted.
QImage pintado(QWidget* w)
{
    QApplication::processEvents();
    w->repaint();
    const QImage* superficie = superficiePintada(w->window());
    return superficie ? superficie->copy(areaNaJanela(w)) : QImage();
}

// The rows of a list's painted viewport, each on its own.
QList<QImage> fileiras(ListaTexto* lista, const QImage& vista)
{
    QList<QImage> imagens;
    for (int i = 0; i < lista->quantidade(); ++i)
        imagens << vista.copy(lista->visualRect(lista->model()->index(i, 0)));
    return imagens;
}

// Where each row's text starts, in a list's painted viewport.
QList<int> iniciosDasFileiras(ListaTexto* lista, const QImage& vista)
{
    const QColor fundo = vista.pixelColor(vista.width() - 1, vista.height() - 1);
    QList<int> inicios;
    for (const QImage& fileira : fileiras(lista, vista))
        inicios << colunasComTinta(fileira, fileira.rect(), fundo, 128).first;  // letters, not the focus frame
    return inicios;
}

const std::pair<const char*, std::array<QLabel*, linhasTabuleiro> Form1::*> familias[] = {{"Label1", &Form1::Label1},
                                                                                          {"Label6", &Form1::Label6},
                                                                                          {"Label2", &Form1::Label2}};

// A name in Hebrew or Arabic moves nothing: Label1 starts at its left and
// Label2 ends at its right as on every row, and the figures stay where the
// other rows have them (percentage first on the left, last on the right).
TEST_F(LinhasEstranhas, NomesDaDireitaParaAEsquerdaNaoMovemOsTextosDaLinha)
{
    iniciar(blocoLimpo + bloco(u"שלום"_s, u"45"_s, u"30"_s, u"מכבי חיפה"_s, u"25"_s)
            + bloco(u"الأهلي"_s, u"45"_s, u"30"_s, u"الزمالك"_s, u"25"_s) + concursoDeTeste(11));
    const QFontMetrics medidas(j().Label1[0]->font());
    const int percentual = medidas.horizontalAdvance(u"45 %"_s) + 2;
    // What a caption shows between its row's boxes (a label may stretch under one).
    const auto texto = [this](QLabel* rotulo, int linha) {
        QRect area = areaNaJanela(rotulo);
        for (QWidget* caixa : {static_cast<QWidget*>(j().Picture1[linha]), static_cast<QWidget*>(j().Picture2[linha]),
                               static_cast<QWidget*>(j().Picture3[linha])}) {
            const QRect c = areaNaJanela(caixa);
            if (c.right() < area.center().x())
                area.setLeft(std::max(area.left(), c.right() + 1));
            else if (c.left() > area.center().x())
                area.setRight(std::min(area.right(), c.left() - 1));
        }
        pintado(rotulo);
        return superficiePintada(&j())->copy(area);
    };
    const QImage esquerda0 = texto(j().Label1[0], 0), direita0 = texto(j().Label2[0], 0);
    const QColor fundo = esquerda0.pixelColor(0, 0);  // the window's background, under the label
    ASSERT_GT(colunasComTinta(esquerda0, esquerda0.rect(), fundo).second, percentual);
    for (const int linha : {1, 2}) {
        SCOPED_TRACE(linha);
        const QImage esquerda = texto(j().Label1[linha], linha), direita = texto(j().Label2[linha], linha);
        ASSERT_EQ(esquerda.size(), esquerda0.size());
        ASSERT_EQ(direita.size(), direita0.size());
        EXPECT_EQ(colunasComTinta(esquerda, esquerda.rect(), fundo).first,
                  colunasComTinta(esquerda0, esquerda0.rect(), fundo).first)
            << "Label1 must start at its left whatever the name";
        EXPECT_EQ(colunasComTinta(direita, direita.rect(), fundo).second,
                  colunasComTinta(direita0, direita0.rect(), fundo).second)
            << "Label2 must end at its right whatever the name";
        EXPECT_TRUE(esquerda.copy(0, 0, percentual, esquerda.height())
                    == esquerda0.copy(0, 0, percentual, esquerda0.height()))
            << "Label1's percentage must stand first, where the other rows have it";
        const int x = direita.width() - percentual;
        EXPECT_TRUE(direita.copy(x, 0, percentual, direita.height())
                    == direita0.copy(x, 0, percentual, direita0.height()))
            << "Label2's percentage must stand last, where the other rows have it";
    }
}

// Lines in those scripts start at the left of both lists, as the others do.
TEST_F(LinhasEstranhas, LinhasDaDireitaParaAEsquerdaComecamAEsquerdaNasDuasListas)
{
    iniciar(concursoDeTeste());
    resposta = "Loteria Boa Sorte;1\r\n" + u"שלום עולם;2\r\nمرحبا بالعالم;3\r\n"_s.toUtf8();
    QTest::mouseClick(j().Command1, Qt::LeftButton);
    ASSERT_EQ(j().List1->quantidade(), 3);
    const QList<int> naLista = iniciosDasFileiras(j().List1, pintado(j().List1->viewport()));
    for (const int inicio : naLista.mid(1))
        EXPECT_NEAR(inicio, naLista[0], 3) << "every line of List1 starts at the left";

    resposta = "Rua A, 10\r\n" + u"רחוב הרצל 5\r\nشارع النيل 7\r\n"_s.toUtf8();
    QList<int> emForm2;
    quandoModalAbrir([&emForm2](QWidget* modal) {
        if (auto* f = qobject_cast<Form2*>(modal); f && QTest::qWaitForWindowExposed(f))
            emForm2 = iniciosDasFileiras(f->List1, pintado(f->List1->viewport()));
        modal->close();
    });
    QTest::mouseClick(j().List1->viewport(), Qt::LeftButton, {},
                      j().List1->visualRect(j().List1->model()->index(0, 0)).center());
    ASSERT_EQ(emForm2.size(), 3);
    for (const int inicio : emForm2.mid(1))
        EXPECT_NEAR(inicio, emForm2[0], 3) << "every line of Form2 starts at the left";
}

// Control characters in a result line, a shop's details or the contest are
// drawn as pictures of themselves: every line stays in its own row, drawn
// exactly as the line that holds the pictures; the line held and sent back
// when it is opened is the line received.
TEST_F(LinhasEstranhas, ControlesDesenhadosComoFigurasCadaLinhaNaSuaFileira)
{
    const QByteArray comControles = QByteArray("Fla\nmengo\r\n4\a5\r\n3\r0\r\nVas\x1b")
                                    + "co\r\n2\xE2\x80\xA8"
                                      "5\r\n\r\n";
    iniciar(comControles + bloco(u"Fla\u240Amengo"_s, u"4\u24075"_s, u"3\u240D0"_s, u"Vas\u241Bco"_s, u"2\u24245"_s)
            + comControles + concursoDeTeste(11));
    for (const auto& [nome, familia] : familias) {
        SCOPED_TRACE(nome);
        const auto& rotulos = j().*familia;
        for (const int linha : {0, 2}) {
            SCOPED_TRACE(linha);
            ASSERT_EQ(rotulos[linha]->size(), rotulos[1]->size());
            EXPECT_TRUE(pintado(rotulos[linha]) == pintado(rotulos[1]))
                << "a caption with control characters must be drawn as the caption with their pictures";
        }
    }
    EXPECT_EQ(j().Label1[0]->text(), u"4\a5 %     Fla\nmengo"_s) << "the caption holds the text as it came";

    const QByteArray recebidas = QByteArray("antes;1\r\nmeio\nquebrado\nem tres;2\r\nsino\a esc\x1b nul") + '\0'
                                 + " del\x7f cr\r fim;3\r\nnel\xC2\x85 ls\xE2\x80\xA8 ps\xE2\x80\xA9 vt\v ff\f;4\r\n"
                                 + "tab\tfica;5\r\ndepois;6\r\n";
    const QByteArray figuras =
        u"antes;1\r\nmeio\u240Aquebrado\u240Aem tres;2\r\nsino\u2407 esc\u241B nul\u2400 del\u2421"
        u" cr\u240D fim;3\r\nnel\uFFFD ls\u2424 ps\u2424 vt\u240B ff\u240C;4\r\ntab\tfica;5\r\n"
        u"depois;6\r\n"_s.toUtf8();
    const auto pesquisar = [this](const QByteArray& corpo) {
        resposta = corpo;
        QTest::mouseClick(j().Command1, Qt::LeftButton);
        EXPECT_EQ(j().Label7->text(), u"6 resultados"_s);
        return pintado(j().List1->viewport());
    };
    const QImage esperada = pesquisar(figuras);
    const QImage vista = pesquisar(recebidas);
    EXPECT_TRUE(vista == esperada) << "each line must be drawn in its own row, its controls as pictures";
    EXPECT_EQ(j().List1->linhas(), QString::fromUtf8(recebidas).split(u"\r\n"_s).mid(0, 6))
        << "the lines held are the lines received";

    // Opening the line with line feeds: they go back as they came, and the
    // details with control characters are drawn as with their pictures.
    const auto abrir = [this](const QByteArray& detalhes) {
        resposta = detalhes;
        QImage imagem;
        quandoModalAbrir([&imagem](QWidget* modal) {
            if (auto* f = qobject_cast<Form2*>(modal); f && QTest::qWaitForWindowExposed(f))
                imagem = pintado(f->List1->viewport());
            modal->close();
        });
        QTest::mouseClick(j().List1->viewport(), Qt::LeftButton, {},
                          j().List1->visualRect(j().List1->model()->index(1, 0)).center());
        return imagem;
    };
    const QImage detalhesVistos = abrir("Rua\nA, 10\r\nBairro\x1b\tCentro\r\n");
    EXPECT_TRUE(ultimoAlvo().startsWith("/loteca.php?PegarLoterica=meio%0Aquebrado%0Aem%20tres%3B2&"))
        << ultimoAlvo().constData();
    const QImage detalhesEsperados = abrir(u"Rua\u240AA, 10\r\nBairro\u241B\tCentro\r\n"_s.toUtf8());
    EXPECT_FALSE(detalhesVistos.isNull());
    EXPECT_TRUE(detalhesVistos == detalhesEsperados) << "the details must be drawn with their controls as pictures";
}

// The pictures of control characters tell them apart, in the list and on the
// board, with the fonts the package depends on: NUL, ESC, BEL, LF, CR and a
// line separator are six different drawings, and none is the box of a
// character no font has.
TEST_F(LinhasEstranhas, CadaControleTemUmaFiguraSua)
{
    const QList<QByteArray> controles{QByteArray(1, '\0'), "\x1b", "\a", "\n", "\r", "\xE2\x80\xA8"};
    const QByteArray semFonte = "\xCD\xB8";  // U+0378, which no font draws
    QByteArray concurso;
    for (const QByteArray& c : controles + QList<QByteArray>{semFonte})
        concurso += "Time" + c + "\r\n45\r\n30\r\nFora\r\n25\r\n\r\n";
    iniciar(concurso + concursoDeTeste(7));
    QByteArray linhas;
    for (const QByteArray& c : controles + QList<QByteArray>{semFonte})
        linhas += "lin" + c + "ha\r\n";
    resposta = linhas;
    QTest::mouseClick(j().Command1, Qt::LeftButton);
    ASSERT_EQ(j().List1->quantidade(), 7);
    const QList<QImage> naLista = fileiras(j().List1, pintado(j().List1->viewport()));
    QList<QImage> noTabuleiro;
    for (int i = 0; i < 7; ++i)
        noTabuleiro << pintado(j().Label1[i]);
    const char* nomes[] = {"NUL", "ESC", "BEL", "LF", "CR", "LS", "no font's box"};
    for (const auto& [onde, imagens] : {std::pair{"list", naLista}, std::pair{"board", noTabuleiro}}) {
        SCOPED_TRACE(onde);
        for (int a = 0; a < 6; ++a)
            for (int b = a + 1; b < 7; ++b)
                EXPECT_FALSE(imagens[a] == imagens[b]) << nomes[a] << " is drawn as " << nomes[b];
    }
}

// Direction controls in each of the board's captions do not act on what is
// drawn: rows 0 and 2 hold row 1's texts with a control that would visibly
// reorder each caption (an override before the name, before the middle figure).
TEST(ControlesDeDirecaoNoTabuleiro, LegendasDesenhadasComoSemOsControles)
{
    prepararAplicacao();
    const QString rlo = u"\u202E"_s, rli = u"\u2067"_s, pdi = u"\u2069"_s, lrm = u"\u200E"_s;
    const QByteArray comControles = bloco(rlo + u"Flamengo"_s, rli + u"45"_s + pdi, rlo + u"30"_s + lrm,
                                          rlo + u"Vas"_s + rlo + u"co"_s, u"25"_s + rlo);
    JanelaTeste t;
    // The first row made at design, the others copied from it: both kinds hold the controls.
    ASSERT_TRUE(t.iniciar(comControles + blocoLimpo + comControles + concursoDeTeste(11)));
    Form1& j = *t.janela;
    ASSERT_TRUE(mostrarEEsperar(&j));
    ASSERT_NE(superficiePintada(&j), nullptr) << "no painted surface to read";
    for (const auto& [nome, familia] : familias) {
        SCOPED_TRACE(nome);
        const auto& rotulos = j.*familia;
        EXPECT_FALSE(rotulos[1]->text().isEmpty());
        for (const int linha : {0, 2}) {
            SCOPED_TRACE(linha);
            ASSERT_EQ(rotulos[linha]->size(), rotulos[1]->size());
            EXPECT_TRUE(pintado(rotulos[linha]) == pintado(rotulos[1]))
                << "a caption with direction controls must be drawn as the caption without them";
        }
    }
}

}  // namespace
