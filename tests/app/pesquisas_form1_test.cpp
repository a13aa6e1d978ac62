#include "tests/app/janela_teste.h"

#include "common/lista_texto.h"
#include "search/form2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QScreen>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The start-up contest first, then what the test wants the searches to get.
class PesquisasNaJanela : public ::testing::Test {
protected:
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
    j.tabuleiro().pintar(0, Coluna::Um, 0x00FF0000);
    j.tabuleiro().pintar(1, Coluna::Dois, 0x0000FFFF);
    resposta = "bolao 1;10\r\nbolao 2;11\r\n";
    j.Command1->click();
    const QByteArray alvo = ultimoAlvo();
    EXPECT_TRUE(alvo.startsWith("/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=0&ap=0&mat=1,CRLF2ACRLF"))
        << alvo.constData();
    EXPECT_TRUE(alvo.contains("&user=" + j.idInstalacao().toUtf8() + "&timer=45296,52"));
    EXPECT_EQ(j.List1->linhas(), (QStringList{u"bolao 1;10"_s, u"bolao 2;11"_s}));
    EXPECT_EQ(j.Label7->text(), u"2 resultados"_s);

    j.Combo1->setCurrentIndex(3);
    j.Combo2->setCurrentIndex(5);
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
    j.Text2->setText(u"  São José & Filhos #2 +100%  "_s);
    j.Command2->click();
    const QByteArray alvo = ultimoAlvo();
    ASSERT_TRUE(alvo.startsWith("/PesquisarJogosPeloCdigo=")) << alvo.constData();
    const QByteArray valor = alvo.mid(25, alvo.indexOf("&user=") - 25);
    EXPECT_EQ(QUrl::fromPercentEncoding(valor), u"São José & Filhos #2 +100%"_s);
    EXPECT_EQ(j.List1->linhas(), QStringList{u"Loteria Central;77"_s});
    EXPECT_EQ(j.Label7->text(), u"1 resultado"_s);
}

TEST_F(PesquisasNaJanela, EmptyShopTextAsksForOneAndKeepsTheList)
{
    Form1& j = *t.janela;
    j.List1->definirLinhas({u"antes;1"_s});
    j.Label7->setText(u"1 resultado"_s);
    const int antes = t.servidor.quantidade();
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
    resposta = "Loteria Sorte\r\n  Rua A, 10\r\n   \r\nSão Paulo/SP";
    QStringList vistas;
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
    resposta = "";
    j.processarClique();
    EXPECT_EQ(t.mensageiro.mensagens, QStringList{u"sem dados"_s});
}

TEST_F(PesquisasNaJanela, RankingsShowTheirLinesWithTheGapAfterInv)
{
    Form1& j = *t.janela;
    resposta = "1. Loteria A\r\n    Investido: 10\r\n2. Loteria B\r\n   Inv\r\n";
    for (QAction* entrada : {j.menu_rank1, j.menu_rank2}) {
        QStringList vistas;
        quandoModalAbrir([&vistas](QWidget* modal) {
            if (auto* f = qobject_cast<Form2*>(modal))
                vistas = f->List1->linhas();
            modal->close();
        });
        entrada->trigger();
        EXPECT_EQ(vistas, (QStringList{u"1. Loteria A"_s, u"    Investido: 10"_s, QString(), u"2. Loteria B"_s,
                                       u"   Inv"_s}));
    }
    const auto pedidos = t.servidor.pedidos();
    EXPECT_TRUE(pedidos[pedidos.size() - 2].linha.startsWith("GET /controle.php?rankings=user="));
    EXPECT_TRUE(pedidos.last().linha.startsWith("GET /controle.php?rankings2=user="));
}

TEST_F(PesquisasNaJanela, CheckBoxChoosesBetweenOneAndTwoClicks)
{
    Form1& j = *t.janela;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&j));
    j.List1->definirLinhas({u"Loteria A;1"_s, u"Loteria B;2"_s, u"Loteria C;3"_s});
    resposta = "detalhe";
    int aberturas = 0;
    const auto fecharContando = [&aberturas] {
        quandoModalAbrir([&aberturas](QWidget* modal) {
            ++aberturas;
            modal->close();
        });
    };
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
    QTest::qWait(50);
    EXPECT_EQ(aberturas, 2) << "in two-click mode one click only selects";
    fecharContando();
    QTest::mouseDClick(j.List1->viewport(), Qt::LeftButton, {}, ponto(2));
    EXPECT_EQ(aberturas, 3);
    EXPECT_EQ(j.Label7->text(), QString()) << "opening leaves the count label alone";
}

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
    EXPECT_NEAR(primeira.height(), tela.height() * 0.75, 1);
    EXPECT_EQ(segunda, primeira);
    EXPECT_EQ(listaDepois, listaAntes) << "the list does not follow a resize";
    EXPECT_EQ(listaAntes.x(), qRound(primeira.width() * 0.04));
}

}  // namespace
