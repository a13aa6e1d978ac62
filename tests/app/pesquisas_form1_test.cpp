/*
 * Drives the main window's searches, rankings and details window against a local server and checks
 * what is sent, listed and painted. The fixture answers the start-up request with a contest and
 * later ones with the bytes in resposta, so a test sets resposta before it clicks. A search has
 * finished when the click returns, and its request is then the server's last. A details or ranking
 * window is modal and holds the call that opens it, so the handler that inspects and closes it is
 * armed beforehand. The painting tests compare images, one of them taken on the server's thread
 * while the window waits.
 */
#include "tests/app/janela_teste.h"

#include "common/lista_texto.h"
#include "search/form2.h"

#include <QApplication>
#include <QBackingStore>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStringListModel>
#include <QTimer>
#include <QTest>
#include <QScreen>
#include <QUrl>
#include <qpa/qplatformbackingstore.h>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// The start-up contest first, then what the test wants the searches to get.
class PesquisasNaJanela : public ::testing::Test {
protected:
    // The answering function goes in before the start, which already sends a request. It reads
    // resposta through this at the time of each request, so a test can change the answer between
    // two clicks.
    void SetUp() override
    {
        t.servidor.responderCom([this](const ServidorBruto::Pedido& p) {
            ServidorBruto::Resposta r;
            r.corpo = p.linha.startsWith("GET /menupc") ? concursoDeTeste() : resposta;
            return r;
        });
        ASSERT_TRUE(t.iniciarComoEsta());
        t.janela->show();
    }
    // The target is what lies between "GET " and the last space: in "GET /a HTTP/1.1" that space
    // is at 6, so mid(4, 2) gives "/a". There is a last request even before a search, the start-up
    // one.
    QByteArray ultimoAlvo() const
    {
        const QByteArray linha = t.servidor.pedidos().last().linha;
        return linha.mid(4, linha.lastIndexOf(' ') - 4);
    }
    JanelaTeste t;
    QByteArray resposta;
};

TEST_F(PesquisasNaJanela, PoolSearchSendsMarksAndTolerancesAndListsTheAnswer)
{
    Form1& j = *t.janela;
    // Two rows that differ in column and colour. They come out in mat= as "1," and "2A", each
    // followed by the four letters CRLF, not by a line break.
    j.tabuleiro().pintar(0, Coluna::Um, 0x00FF0000);
    j.tabuleiro().pintar(1, Coluna::Dois, 0x0000FFFF);
    // The line break at the end must not count as a third, empty result.
    resposta = "bolao 1;10\r\nbolao 2;11\r\n";
    j.Command1->click();
    const QByteArray alvo = ultimoAlvo();
    EXPECT_TRUE(alvo.startsWith("/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=0&ap=0&mat=1,CRLF2ACRLF"))
        << alvo.constData();
    EXPECT_TRUE(alvo.contains("&user=" + j.idInstalacao().toUtf8() + "&timer=45296,52"));
    EXPECT_EQ(j.List1->linhas(), (QStringList{u"bolao 1;10"_s, u"bolao 2;11"_s}));
    EXPECT_EQ(j.Label7->text(), u"2 resultados"_s);

    // The positions chosen in the two boxes are sent as they are, in tp and ap.
    j.Combo1->setCurrentIndex(3);
    j.Combo2->setCurrentIndex(5);
    // An answer with no results is itself the text shown, both in a message and under the list,
    // and it never becomes a line of the list.
    resposta = "sem resultados";
    j.Command1->click();
    EXPECT_TRUE(ultimoAlvo().contains("&tp=3&ap=5&"));
    EXPECT_EQ(t.mensageiro.mensagens, QStringList{u"sem resultados"_s});
    EXPECT_EQ(j.List1->quantidade(), 0) << "earlier results are gone";
    EXPECT_EQ(j.Label7->text(), u"sem resultados"_s);
}

TEST_F(PesquisasNaJanela, ShopSearchSendsTheTrimmedTextEncoded)
{
    Form1& j = *t.janela;
    resposta = "Loteria Central;77";
    // Besides the outer spaces to trim, the text holds characters that would change the request if
    // sent raw: "&" would start another parameter, "#" would cut the target short, and "+" and "%"
    // could be decoded as something else.
    j.Text2->setText(u"  São José & Filhos #2 +100%  "_s);
    j.Command2->click();
    const QByteArray alvo = ultimoAlvo();
    ASSERT_TRUE(alvo.startsWith("/PesquisarJogosPeloCdigo=")) << alvo.constData();
    // The prefix is 25 characters long. The value ends at the first "&user=", which works because
    // the text's own "&" is encoded.
    const QByteArray valor = alvo.mid(25, alvo.indexOf("&user=") - 25);
    EXPECT_EQ(QUrl::fromPercentEncoding(valor), u"São José & Filhos #2 +100%"_s);
    EXPECT_EQ(j.List1->linhas(), QStringList{u"Loteria Central;77"_s});
    EXPECT_EQ(j.Label7->text(), u"1 resultado"_s);
}

TEST_F(PesquisasNaJanela, EmptyShopTextAsksForOneAndKeepsTheList)
{
    Form1& j = *t.janela;
    // Something for the refused searches to leave alone; the request count is taken afterwards
    // because the start has already sent one.
    j.List1->definirLinhas({u"antes;1"_s});
    j.Label7->setText(u"1 resultado"_s);
    const int antes = t.servidor.quantidade();
    // Spaces alone count as empty once trimmed, so each of the two texts brings its own message.
    for (const QString& texto : {QString(), u"    "_s}) {
        j.Text2->setText(texto);
        j.Command2->click();
    }
    EXPECT_EQ(t.mensageiro.mensagens,
              (QStringList{u"digite o código ou nome da lotérica"_s, u"digite o código ou nome da lotérica"_s}));
    EXPECT_EQ(t.servidor.quantidade(), antes);
    EXPECT_EQ(j.List1->linhas(), QStringList{u"antes;1"_s});
    EXPECT_EQ(j.Label7->text(), u"1 resultado"_s);
    // Enter in the text box starts nothing.
    j.Text2->setText(u"algo"_s);
    QTest::keyClick(j.Text2, Qt::Key_Return);
    EXPECT_EQ(t.servidor.quantidade(), antes);
}

TEST_F(PesquisasNaJanela, OpeningALineShowsTheDetailsWindow)
{
    Form1& j = *t.janela;
    j.List1->definirLinhas({u"sem ponto e virgula"_s, u"Loteria Sorte;123"_s});
    // The line of spaces is dropped from the details, while the spaces that indent the address are
    // kept.
    resposta = "Loteria Sorte\r\n  Rua A, 10\r\n   \r\nSão Paulo/SP";
    QStringList vistas;
    // The window is closed whatever its type, since processarClique does not return until it is.
    // If it is not a Form2, vistas stays empty and the comparison below fails.
    quandoModalAbrir([&vistas](QWidget* modal) {
        auto* f = qobject_cast<Form2*>(modal);
        if (f)
            vistas = f->List1->linhas();
        modal->close();
    });
    j.List1->selecionar(1);
    j.processarClique();
    EXPECT_EQ(vistas, (QStringList{u"Loteria Sorte"_s, u"  Rua A, 10"_s, u"São Paulo/SP"_s}));
    const QByteArray alvo = ultimoAlvo();
    EXPECT_TRUE(alvo.startsWith("/loteca.php?PegarLoterica=Loteria%20Sorte%3B123&versao=%202.3&phone=C&user="))
        << alvo.constData();
    EXPECT_EQ(j.List1->quantidade(), 2);
    EXPECT_EQ(j.List1->indiceSelecionado(), 1);

    // The first line has no ";", so opening it must stop before the request; only the count can
    // show that.
    const int antes = t.servidor.quantidade();
    j.List1->selecionar(0);
    j.processarClique();
    EXPECT_EQ(t.servidor.quantidade(), antes) << "a line without ';' is not sent";
}

TEST_F(PesquisasNaJanela, EmptyDetailsSayNoData)
{
    Form1& j = *t.janela;
    j.List1->definirLinhas({u"Loteria;1"_s});
    j.List1->selecionar(0);
    // With an empty answer a message takes the place of the details window, so no handler is armed
    // to close one.
    resposta = "";
    j.processarClique();
    EXPECT_EQ(t.mensageiro.mensagens, QStringList{u"sem dados"_s});
}

TEST_F(PesquisasNaJanela, RankingsShowTheirLinesWithTheGapAfterInv)
{
    Form1& j = *t.janela;
    // The gap goes after the "Investido" line, between the two shops. The "Inv" line that ends the
    // answer gets none, so the list does not finish on an empty line.
    resposta = "1. Loteria A\r\n    Investido: 10\r\n2. Loteria B\r\n   Inv\r\n";
    for (QAction* entrada : {j.menu_rank1, j.menu_rank2}) {
        QStringList vistas;
        quandoModalAbrir([&vistas](QWidget* modal) {
            if (auto* f = qobject_cast<Form2*>(modal))
                vistas = f->List1->linhas();
            modal->close();
        });
        entrada->trigger();
        EXPECT_EQ(vistas,
                  (QStringList{u"1. Loteria A"_s, u"    Investido: 10"_s, QString(), u"2. Loteria B"_s, u"   Inv"_s}));
    }
    // The loop triggers one entry after the other, so the last two requests are theirs, in that
    // order.
    const auto pedidos = t.servidor.pedidos();
    EXPECT_TRUE(pedidos[pedidos.size() - 2].linha.startsWith("GET /controle.php?rankings=user="));
    EXPECT_TRUE(pedidos.last().linha.startsWith("GET /controle.php?rankings2=user="));
}

TEST_F(PesquisasNaJanela, CheckBoxChoosesBetweenOneAndTwoClicks)
{
    Form1& j = *t.janela;
    // The positions clicked below come from the list's layout, so the window must be on the screen
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&j));
    j.List1->definirLinhas({u"Loteria A;1"_s, u"Loteria B;2"_s, u"Loteria C;3"_s});
    resposta = "detalhe";
    int aberturas = 0;
    // Armed again before each opening the test expects; aberturas keeps the total across them.
    const auto fecharContando = [&aberturas] {
        quandoModalAbrir([&aberturas](QWidget* modal) {
            ++aberturas;
            modal->close();
        });
    };
    // The centre of a line in the viewport's coordinates, which is where the clicks are sent.
    const auto ponto = [&j](int linha) { return j.List1->visualRect(j.List1->model()->index(linha, 0)).center(); };

    fecharContando();
    QTest::mouseClick(j.List1->viewport(), Qt::LeftButton, {}, ponto(0));
    EXPECT_EQ(aberturas, 1) << "one click opens";
    fecharContando();
    QTest::keyClick(j.List1, Qt::Key_Down);
    EXPECT_EQ(aberturas, 2) << "an arrow key opens too";
    EXPECT_TRUE(t.servidor.pedidos().last().linha.contains("Loteria%20B%3B2"));

    j.Check1->setChecked(true);
    QTest::mouseClick(j.List1->viewport(), Qt::LeftButton, {}, ponto(2));
    // Time for a late opening to show before the count is read.
    QTest::qWait(50);
    EXPECT_EQ(aberturas, 2) << "in two-click mode one click only selects";
    fecharContando();
    QTest::mouseDClick(j.List1->viewport(), Qt::LeftButton, {}, ponto(2));
    EXPECT_EQ(aberturas, 3);
    EXPECT_EQ(j.Label7->text(), QString()) << "opening leaves the count label alone";
}

// A key raises Click only when it moves the selection: the keys that leave
// it where it is open nothing a second time.
TEST_F(PesquisasNaJanela, KeysOnTheListRaiseClickOnlyWhenTheSelectionMoves)
{
    Form1& j = *t.janela;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&j));
    // No ";": a Click opens nothing, so only the signal tells.
    const QStringList linhas{u"Loteria Alfa"_s, u"Banca Beta"_s, u"Loteria Gama"_s, u"Casa Delta"_s};
    // Positions count from 0 while the names count lines from 1. The letter case starts on
    // "Loteria Alfa" and must pass over it and "Banca Beta" to reach "Loteria Gama", at position
    // 2.
    const struct {
        const char* nome;
        int antes;  // the selected line, -1 for none
        Qt::Key tecla;
        int depois;
        bool clique;
    } casos[] = {
        {"Down from line 1", 0, Qt::Key_Down, 1, true},
        {"Up from line 2", 1, Qt::Key_Up, 0, true},
        {"Up on the first line", 0, Qt::Key_Up, 0, false},
        {"Home on line 1", 0, Qt::Key_Home, 0, false},
        {"End on the last line", 3, Qt::Key_End, 3, false},
        {"Down on the last line", 3, Qt::Key_Down, 3, false},
        {"End from line 1", 0, Qt::Key_End, 3, true},
        {"a letter that starts the next line with it", 0, Qt::Key_L, 2, true},
        {"a letter that matches nothing", 1, Qt::Key_Z, 1, false},
        {"Down with no line chosen: line 1, not 2", -1, Qt::Key_Down, 0, true},
        {"Home with no line chosen", -1, Qt::Key_Home, 0, true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Filling the list again also clears the selection of the round before; the cases that
        // start from -1 depend on it, and the ASSERT below checks it.
        j.List1->definirLinhas(linhas);
        j.List1->setFocus(Qt::TabFocusReason);
        if (caso.antes >= 0)
            j.List1->selecionar(caso.antes);
        ASSERT_EQ(j.List1->indiceSelecionado(), caso.antes);
        int cliques = 0;
        // Connected only after the starting line is selected, so that preparing the case is not
        // counted. It must be undone within the round, because the lambda holds a reference to
        // this round's cliques.
        const QMetaObject::Connection contar = QObject::connect(j.List1, &ListaTexto::clique,
                                                                [&cliques] { ++cliques; });
        QTest::keyClick(j.List1, caso.tecla);
        QObject::disconnect(contar);
        EXPECT_EQ(j.List1->indiceSelecionado(), caso.depois);
        EXPECT_EQ(cliques, caso.clique ? 1 : 0) << "Click must be raised exactly when the selection moves";
    }
}

// Tab into the list puts its cursor on line 1 without choosing it; the first
// Down then opens line 1, as a click on it would, not line 2.
TEST_F(PesquisasNaJanela, TabIntoTheListThenDownOpensLineOne)
{
    Form1& j = *t.janela;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&j));
    j.List1->definirLinhas({u"Loteria A;1"_s, u"Loteria B;2"_s});
    resposta = "detalhe";
    j.Command2->setFocus(Qt::TabFocusReason);
    // The key goes to whichever widget really has the focus, so the test follows the window's own
    // tab order.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), j.List1) << "Tab after the shop search's button goes to the list";
    EXPECT_EQ(j.List1->indiceSelecionado(), -1) << "Tab alone chooses no line";
    QStringList vistas;
    // The QPointer turns null if the timer is already gone, and deleting null does nothing; a
    // timer still waiting is removed.
    const QPointer<QTimer> espera = quandoModalAbrir([&vistas](QWidget* modal) {
        if (auto* f = qobject_cast<Form2*>(modal))
            vistas = f->List1->linhas();
        modal->close();
    });
    QTest::keyClick(j.List1, Qt::Key_Down);
    delete espera.data();  // nothing opened: it must not wait on for a later test's window
    EXPECT_EQ(j.List1->indiceSelecionado(), 0);
    EXPECT_TRUE(ultimoAlvo().contains("PegarLoterica=Loteria%20A%3B1")) << ultimoAlvo().constData();
    EXPECT_EQ(vistas, QStringList{u"detalhe"_s});
}

// The first opening is measured, resized to 300 by 200 and closed; the second must show the
// original size again. On an 800 by 600 screen that is 600 by 450 with the frame, and the list
// starts at x = 24, 4 % of 600.
TEST_F(PesquisasNaJanela, DetailsWindowComesBackAtItsOwnSizeAfterBeingResized)
{
    Form1& j = *t.janela;
    j.List1->definirLinhas({u"Loteria;1"_s});
    j.List1->selecionar(0);
    resposta = "detalhe";
    QSize primeira, segunda;
    QRect listaAntes, listaDepois;
    quandoModalAbrir([&](QWidget* modal) {
        auto* f = qobject_cast<Form2*>(modal);
        primeira = f->frameGeometry().size();
        listaAntes = f->List1->geometry();
        f->resize(300, 200);
        listaDepois = f->List1->geometry();
        f->close();
    });
    j.processarClique();
    quandoModalAbrir([&](QWidget* modal) {
        segunda = modal->frameGeometry().size();
        modal->close();
    });
    j.processarClique();
    const QRect tela = j.screen()->geometry();
    // The outer size, frame included.
    EXPECT_NEAR(primeira.width(), tela.width() * 0.75, 1);
    // One pixel of tolerance, because three quarters of the screen need not be a whole number.
    EXPECT_NEAR(primeira.height(), tela.height() * 0.75, 1);
    EXPECT_EQ(segunda, primeira);
    EXPECT_EQ(listaDepois, listaAntes) << "the list does not follow a resize";
    EXPECT_EQ(listaAntes.x(), qRound(primeira.width() * 0.04));
}

// What the window has painted so far, read from its backing store: unlike
// grab(), which paints the widgets afresh from their state, this shows a
// list that was emptied but never repainted still full. Always a copy of its
// own, taken while the window's thread is not painting: the store's image is
// painted over in place.
QImage pintadoNaJanela(QBackingStore* tela, const QRect& area = {})
{
    // The default area is a null rectangle and means the whole window. In both cases copy() gives
    // the caller pixels that later painting cannot change.
    const QImage imagem = tela->handle()->toImage();
    return area.isNull() ? imagem.copy() : imagem.copy(area);
}

// Lets the window paint what has changed: returns once each widget has been
// painted again and nothing else is pending.
void esperarPintura(std::initializer_list<QWidget*> widgets)
{
    // Counts the paint events of the widget it watches. Returning false lets the event go on, so
    // the widget still paints itself.
    class Contador final : public QObject {
    public:
        using QObject::QObject;
        int pinturas = 0;
        bool eventFilter(QObject*, QEvent* evento) override
        {
            pinturas += evento->type() == QEvent::Paint;
            return false;
        }
    };
    // Held by pointer because a QObject can be neither copied nor moved, which a growing vector
    // would need. When the vector is destroyed, Qt drops the filters along with their objects.
    std::vector<std::unique_ptr<Contador>> contadores;
    for (QWidget* w : widgets) {
        contadores.push_back(std::make_unique<Contador>());
        w->installEventFilter(contadores.back().get());
    }
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return std::all_of(contadores.begin(), contadores.end(), [](const auto& c) { return c->pinturas > 0; });
    }));
    QApplication::processEvents();
}

// The widget's rectangle in its window's coordinates, the ones pintadoNaJanela cuts by. A negative
// largura means the widget's own width.
QRect areaNaJanela(const QWidget* w, int largura = -1)
{
    return {w->mapTo(w->window(), QPoint(0, 0)), QSize(largura < 0 ? w->width() : largura, w->height())};
}

// While the request waits on a slow server the player sees the list empty
// under "procurando...", for both searches: the picture is taken from the
// server's thread, while the window's thread is held in the request.
TEST_F(PesquisasNaJanela, ListaVistaVaziaSobProcurandoEnquantoOPedidoEspera)
{
    Form1& j = *t.janela;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&j));
    QBackingStore* tela = j.backingStore();
    const QRect lista = areaNaJanela(j.List1);
    // Measured once and as wide as the list, so the same pixels are compared whatever text the
    // label holds at the time.
    const QRect rotulo = areaNaJanela(j.Label7, j.List1->width());

    // Guards durante, which is written on the server's thread and read on the test's.
    std::mutex trava;
    QImage durante;
    QByteArray corpo;
    for (int i = 0; i < 40; ++i)
        corpo += "Loteria numero " + QByteArray::number(i) + " - uma linha bem comprida para rolar de lado;"
                 + QByteArray::number(100000 + i) + "\r\n";
    // Takes the place of the fixture's answering function and works on this test's locals by
    // reference, so requests must not outlast the test. Each search request is photographed and
    // then held for 150 ms before it is answered.
    t.servidor.responderCom([&](const ServidorBruto::Pedido& p) {
        ServidorBruto::Resposta r;
        if (!p.linha.startsWith("GET /menupc")) {
            std::lock_guard g(trava);
            durante = pintadoNaJanela(tela);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        r.corpo = p.linha.startsWith("GET /menupc") ? concursoDeTeste() : corpo;
        return r;
    });

    struct Caso {
        const char* nome;
        QPushButton* botao;
        QString texto;
    };
    // The shop search needs some text, since an empty box would only bring a message and send no
    // request.
    const Caso casos[] = {{"bolões", j.Command1, QString()}, {"lotérica", j.Command2, u"Loteria"_s}};
    // A right click only selects. Should it open the details window, that
    // window is closed and counted here, so that the test fails at once
    // instead of waiting on a window nobody closes.
    int abertas = 0;
    QTimer fecharModais;
    QObject::connect(&fecharModais, &QTimer::timeout, &fecharModais, [&abertas] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++abertas;
            modal->close();
        }
    });
    // A timer keeps firing inside a modal window's own event loop, so it can close a window that
    // is holding up the test.
    fecharModais.start(10);
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        j.Text2->setText(caso.texto);
        // Earlier results fill the list, a line selected, scrolled down and to the right.
        j.List1->definirLinhas(LinhasTexto(QString::fromUtf8(corpo), [&] {
            // The limits are 0 and then the position after each line break, the last being the
            // length of the text: "ab\r\ncd\r\n" gives 0, 4, 8. They are found in the bytes but
            // used on the QString, which agrees only because the text is plain ASCII.
            std::vector<qsizetype> limites{0};
            for (qsizetype k = corpo.indexOf("\r\n"); k >= 0; k = corpo.indexOf("\r\n", k + 1))
                limites.push_back(k + 2);
            return limites;
        }()));
        j.Label7->setText(u"40 resultados"_s);
        QTest::mouseClick(j.List1->viewport(), Qt::RightButton, {}, QPoint(20, 5));
        ASSERT_EQ(abertas, 0) << "a right click opened the details window";
        j.List1->selecionar(3);
        // Scrolled both ways, so that a scroll position left over from the earlier results would
        // show in the picture too.
        j.List1->verticalScrollBar()->setValue(5);
        j.List1->horizontalScrollBar()->setValue(40);
        esperarPintura({j.List1->viewport(), j.Label7});
        const QImage antes = pintadoNaJanela(tela, lista);

        QTest::mouseClick(caso.botao, Qt::LeftButton);
        // The click returns only after the answer is listed, so durante already holds the picture
        // taken during this search.
        ASSERT_EQ(j.List1->quantidade(), 40) << "the search must have run and listed its answer";

        // What the player should have seen: the list empty and "procurando...", painted in due course.
        j.List1->limpar();
        j.Label7->setText(u"procurando..."_s);
        esperarPintura({j.List1->viewport(), j.Label7});
        // The expected picture comes from the same window and backing store, so the same
        // rectangles can be cut from both images and compared pixel by pixel.
        const QImage esperado = pintadoNaJanela(tela);
        std::lock_guard g(trava);
        ASSERT_FALSE(durante.isNull());
        // Without this difference the next comparison would prove nothing: a list that looked the
        // same full and empty would pass it.
        EXPECT_FALSE(antes == esperado.copy(lista)) << "the earlier results must have been on the screen";
        EXPECT_TRUE(durante.copy(lista) == esperado.copy(lista))
            << "while the request waits the list must be seen empty, not with the earlier results";
        EXPECT_TRUE(durante.copy(rotulo) == esperado.copy(rotulo))
            << "while the request waits \"procurando...\" must be seen under the list";
    }
}

// Lines longer than the list are shown whole in both lists, the scroll
// reaching the end of the widest, as Qt's list shows them when it lays out
// every line; the first line being short changes nothing.
TEST_F(PesquisasNaJanela, LinhasLongasInteirasNasDuasListas)
{
    Form1& j = *t.janela;
    const QString longa = u"Loteria Boa Sorte - São Paulo/SP - 3 duplos 2 triplos - R$ 12,50 - 40 cotas - "_s.repeated(
                              3)
                          + u";100001"_s;
    const QStringList linhas{u"curta;1"_s, longa, u"média;22"_s};
    resposta = linhas.join(u"\r\n"_s).toUtf8() + "\r\n";

    // Builds a plain QListView with the same font, lines and size, without kerning or elision, and
    // takes the end of its scroll as the right one for the list under test.
    const auto conferir = [](ListaTexto* lista, const QStringList& esperadas) {
        QFont fonte = lista->font();
        fonte.setKerning(false);
        QStringListModel modelo(esperadas);
        QListView referencia;
        referencia.setFont(fonte);
        referencia.setTextElideMode(Qt::ElideNone);
        referencia.setModel(&modelo);
        referencia.resize(lista->size());
        referencia.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&referencia));
        QApplication::processEvents();
        // The reference must really need to scroll, or the comparison could pass with 0 on both
        // sides. A failure here leaves only the lambda, not the whole test.
        ASSERT_GT(referencia.horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(lista->horizontalScrollBar()->maximum(), referencia.horizontalScrollBar()->maximum())
            << "the horizontal scroll must reach the end of the widest line";
    };

    j.Command1->click();
    QApplication::processEvents();
    EXPECT_EQ(j.List1->linhas(), linhas);
    conferir(j.List1, linhas);

    // The ranking window receives the same answer. No line holds "Inv", so no gap is added and the
    // same lines can be expected.
    quandoModalAbrir([&](QWidget* modal) {
        auto* f = qobject_cast<Form2*>(modal);
        if (f && QTest::qWaitForWindowExposed(f)) {
            QApplication::processEvents();
            conferir(f->List1, linhas);
        }
        modal->close();
    });
    j.menu_rank1->trigger();
}

// Direction controls in a result line and a shop's details are not acted on
// where they are shown (the board's captions: linhas_estranhas_test.cpp); the line sent back to the
// server when it is opened still holds them, as received.
TEST_F(PesquisasNaJanela, ControlesDeDirecaoNaoAgemEVoltamComoVieram)
{
    Form1& j = *t.janela;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&j));
    const QString limpa = u"Loteria Boa Sorte;210008"_s;
    // U+202E turns the text after it right to left; below, U+2067 and U+2069 open and close a
    // right-to-left stretch around the number.
    const QString invertida = u"\u202ELoteria Boa Sorte;210008"_s;

    // Draws the lines in the same list at the same size each time, so two images can differ only
    // through the text.
    const auto desenho = [&j](const QStringList& linhas) {
        j.List1->definirLinhas(linhas);
        QApplication::processEvents();
        return j.List1->viewport()->grab().toImage();
    };
    EXPECT_TRUE(desenho({invertida, u"Loja;\u2067123\u2069"_s}) == desenho({limpa, u"Loja;123"_s}))
        << "a result line with a direction control must be drawn as the line without it";

    j.List1->definirLinhas({invertida});
    j.List1->selecionar(0);
    // The controls as UTF-8 bytes: U+202E before the street and U+200F inside the second line. The
    // literal must be split before "Centro", whose C is a hexadecimal digit and would be read as
    // part of the \x8F escape.
    resposta = "\xE2\x80\xAE"
               "Rua A, 10\r\nBairro \xE2\x80\x8F"
               "Centro";
    QImage comControles, semControles;
    QStringList guardadas;
    // Opens the selected line and keeps an image of the details as well as the lines stored behind
    // it. Each call overwrites guardadas, so the first answer's lines are checked before the
    // second opening.
    const auto abrir = [&](QImage& imagem) {
        quandoModalAbrir([&](QWidget* modal) {
            if (auto* f = qobject_cast<Form2*>(modal); f && QTest::qWaitForWindowExposed(f)) {
                QApplication::processEvents();
                imagem = f->List1->viewport()->grab().toImage();
                guardadas = f->List1->linhas();
            }
            modal->close();
        });
        j.processarClique();
    };
    abrir(comControles);
    // The control travels as %E2%80%AE in front of the name: it is left out of the drawing, not
    // out of the line.
    EXPECT_TRUE(ultimoAlvo().startsWith("/loteca.php?PegarLoterica=%E2%80%AELoteria%20Boa%20Sorte%3B210008&"))
        << ultimoAlvo().constData();
    EXPECT_EQ(guardadas, (QStringList{u"\u202ERua A, 10"_s, u"Bairro \u200FCentro"_s}));
    resposta = "Rua A, 10\r\nBairro Centro";
    abrir(semControles);
    // Two null images would compare equal, so the first must be shown to hold a picture.
    EXPECT_FALSE(comControles.isNull());
    EXPECT_TRUE(comControles == semControles) << "the details must be drawn without the controls acting";
}

}  // namespace
