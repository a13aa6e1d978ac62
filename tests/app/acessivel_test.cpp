// What a screen reader gets from the real window, read back through Qt's
// accessibility interfaces: each row in the order a match is read, each box
// a button named with its row, column, team and mark, a change of mark and a
// new count announced, the controls told apart; and none of it draws a pixel.
#include "tests/app/apoio_acessivel.h"
#include "tests/app/janela_teste.h"
#include "tests/app/vista_apoio.h"

#include "app/programa.h"
#include "common/caixa_cor.h"
#include "common/lista_texto.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr Cor azul = 0x00FF0000;

class Acessivel : public ::testing::Test {
protected:
    void SetUp() override
    {
        prepararAplicacao();
        t.servidor.responderCom([this](const ServidorBruto::Pedido& p) {
            ServidorBruto::Resposta r;
            r.corpo = p.linha.startsWith("GET /menupc") ? concursoDeTeste() : resposta;
            return r;
        });
        ASSERT_TRUE(t.iniciarComoEsta());
        ASSERT_TRUE(mostrarEEsperar(&j()));
        j().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&j()));
    }
    Form1& j() { return *t.janela; }
    JanelaTeste t;
    QByteArray resposta;
};

// The window's children as a screen reader walks them: the board first, and
// each row from its number to its last box, its texts from the home team to
// the away team, each share beside its team.
TEST_F(Acessivel, CadaLinhaNaOrdemEmQueSeLeUmJogo)
{
    Anuncios ativo;
    QAccessibleInterface* area = QAccessible::queryAccessibleInterface(j().area);
    ASSERT_NE(area, nullptr);
    for (int i = 0; i < linhasTabuleiro; ++i) {
        SCOPED_TRACE(i);
        const QString n = QString::number(i + 1);
        const QStringList esperados{u"jogo "_s + n,
                                    u"jogo "_s + n + u", coluna 1, Time"_s + n + u"a: sem marca"_s,
                                    u"Time"_s + n + u"a, 4"_s + n + u" %"_s,
                                    u"jogo "_s + n + u", coluna X, empate: sem marca"_s,
                                    u"empate, 3"_s + n + u" %"_s,
                                    u"2"_s + n + u" %, Time"_s + n + u"b"_s,
                                    u"jogo "_s + n + u", coluna 2, Time"_s + n + u"b: sem marca"_s};
        QStringList lidos;
        for (int k = 0; k < 7; ++k)
            lidos << area->child(7 * i + k)->text(QAccessible::Name);
        EXPECT_EQ(lidos, esperados);
        for (CaixaCor* c : {j().Picture1[i], j().Picture2[i], j().Picture3[i]})
            EXPECT_EQ(QAccessible::queryAccessibleInterface(c)->role(), QAccessible::Button) << "a box is a button";
    }
}

// The keys and a screen reader's actions go through the mouse's rules; each
// box whose mark changes is announced by its new name, the focused one first,
// and moving the focus announces no mark.
TEST_F(Acessivel, CadaMudancaDeMarcaEhAnunciada)
{
    Anuncios anuncios;
    Form1& j = this->j();
    ASSERT_EQ(QApplication::focusWidget(), j.Picture1[0]);
    QAccessibleInterface* primeira = QAccessible::queryAccessibleInterface(j.Picture1[0]);
    EXPECT_TRUE(primeira->state().focused);
    EXPECT_TRUE(primeira->state().focusable);

    // A left release paints the row's other boxes white again: they were, so nothing is announced of them.
    QTest::keyClick(j.Picture1[0], Qt::Key_Space);
    EXPECT_EQ(anuncios.nomesMudados(j.Picture1[0]), QStringList{u"jogo 1, coluna 1, Time1a: seco"_s});
    EXPECT_TRUE(anuncios.nomesMudados(j.Picture2[0]).isEmpty()) << "a box whose mark stays is not announced";
    QTest::keyClick(j.Picture1[0], Qt::Key_Space);
    anuncios.lista.clear();
    QTest::keyClick(j.Picture1[0], Qt::Key_Right);
    EXPECT_TRUE(anuncios.nomesMudados(j.Picture1[0]).isEmpty()) << "moving changes no mark";
    QTest::keyClick(j.Picture2[0], Qt::Key_T);
    EXPECT_EQ(anuncios.nomesMudados(j.Picture1[0]), QStringList{u"jogo 1, coluna 1, Time1a: seco"_s});
    EXPECT_EQ(anuncios.nomesMudados(j.Picture2[0]), QStringList{u"jogo 1, coluna X, empate: seco"_s});
    EXPECT_EQ(anuncios.nomesMudados(j.Picture3[0]), QStringList{u"jogo 1, coluna 2, Time1b: seco"_s});

    anuncios.lista.clear();
    QTest::keyClick(j.Picture2[0], Qt::Key_D);
    EXPECT_EQ(anuncios.nomesMudados(j.Picture2[0]), QStringList{u"jogo 1, coluna X, empate: pelo menos"_s});
    EXPECT_EQ(anuncios.nomesMudados(j.Picture1[0]), QStringList{u"jogo 1, coluna 1, Time1a: sem marca"_s});
    EXPECT_EQ(nomeAcessivel(j.Picture2[0]), u"jogo 1, coluna X, empate: pelo menos"_s);

    // A screen reader's actions on a box that has not the focus: the three buttons.
    QAccessibleActionInterface* acoes = QAccessible::queryAccessibleInterface(j.Picture3[4])->actionInterface();
    ASSERT_NE(acoes, nullptr);
    EXPECT_TRUE(acoes->actionNames().contains(QAccessibleActionInterface::pressAction()));
    acoes->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(j.Picture3[4]->cor(), azul);
    acoes->doAction(u"botão do centro"_s);
    EXPECT_EQ(nomeAcessivel(j.Picture3[4]), u"jogo 5, coluna 2, Time5b: contra"_s);
    QAccessible::queryAccessibleInterface(j.Picture1[5])->actionInterface()->doAction(u"botão direito"_s);
    EXPECT_EQ(nomeAcessivel(j.Picture1[5]), u"jogo 6, coluna 1, Time6a: pelo menos"_s);
    j.Check2->setChecked(true);
    QAccessible::queryAccessibleInterface(j.Picture1[4])->actionInterface()->doAction(u"botão direito"_s);
    EXPECT_EQ(nomeAcessivel(j.Picture1[4]), u"jogo 5, coluna 1, Time5a: contra"_s)
        << "Check2 holds for the right button's action";
    EXPECT_EQ(nomeAcessivel(j.Picture3[4]), u"jogo 5, coluna 2, Time5b: sem marca"_s);
}

// The controls a screen reader must tell apart, and the count announced as
// it changes.
TEST_F(Acessivel, OsControlesTemNomesQueOsDistinguemEACotagemEhAnunciada)
{
    Anuncios anuncios;
    Form1& j = this->j();
    EXPECT_EQ(nomeAcessivel(j.List1), u"resultados"_s);
    // An editable box is read by its text; its field, which takes the focus, by what it chooses.
    EXPECT_EQ(nomeAcessivel(j.Combo1->lineEdit()), u"tolerância de triplos"_s);
    EXPECT_EQ(nomeAcessivel(j.Combo2->lineEdit()), u"tolerância de amarelos"_s);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(j.Combo1)->text(QAccessible::Description),
              u"tolerância de triplos"_s);
    EXPECT_EQ(nomeAcessivel(j.Command1), u"Pesquisar bolões"_s);
    EXPECT_EQ(nomeAcessivel(j.Command2), u"Pesquisar lotérica"_s);
    EXPECT_EQ(nomeAcessivel(j.Text2), u"código ou nome da lotérica"_s);
    EXPECT_EQ(nomeAcessivel(j.ajudaPeloTeclado), u"ajuda"_s);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(j.ajudaPeloTeclado)->role(), QAccessible::Button);
    EXPECT_EQ(nomeAcessivel(j.Label5), u"?"_s) << "the label itself reads as it shows";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(j.Label7)->text(QAccessible::Description),
              u"contagem de resultados"_s);
    EXPECT_EQ(j.Command1->text(), u"Pesquisar"_s) << "what the buttons show stays as it was";
    EXPECT_EQ(j.Command2->text(), u"Pesquisar"_s);

    resposta = "bolao 1;10\r\nbolao 2;11\r\n";
    j.Command1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(j.Command1, Qt::Key_Space);
    EXPECT_EQ(anuncios.nomesMudados(j.Label7), (QStringList{u"procurando..."_s, u"2 resultados"_s}));
    EXPECT_EQ(nomeAcessivel(j.Label7), u"2 resultados"_s);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(j.List1)->childCount(), 2);
}

// The names and the order a screen reader reads draw nothing: the window
// reordered for reading paints what it paints with the children stacked as
// they were made, at three sizes, and with a screen reader walking it.
TEST_F(Acessivel, NadaDistoMudaUmPixel)
{
    Form1& j = this->j();
    const auto pintura = [&j] {
        j.repaint();
        QApplication::processEvents();
        return copiarSuperficie(superficiePintada(&j));
    };
    for (const QSize externo : {QSize(1173, 790), QSize(700, 450), QSize(1500, 1000)}) {
        SCOPED_TRACE(externo.width());
        ASSERT_TRUE(redimensionarExterno(&j, externo));
        const QImage lida = pintura();
        {
            Anuncios ativo;
            percorrerArvore(QAccessible::queryAccessibleInterface(&j));
        }
        EXPECT_TRUE(pintura() == lida) << "walking the tree changed what is painted";
        // The stacking the rows had when made: each family's element raised in the order of creation.
        for (int i = 0; i < linhasTabuleiro; ++i) {
            for (QWidget* w :
                 {static_cast<QWidget*>(j.Label3[i]), static_cast<QWidget*>(j.Picture1[i]),
                  static_cast<QWidget*>(j.Label1[i]), static_cast<QWidget*>(j.Picture2[i]),
                  static_cast<QWidget*>(i == 0 ? j.Label6[i] : j.Label2[i]),
                  static_cast<QWidget*>(i == 0 ? j.Label2[i] : j.Label6[i]), static_cast<QWidget*>(j.Picture3[i])})
                w->raise();
        }
        EXPECT_TRUE(pintura() == lida) << "the order for reading changed what is painted";
        // Back to the reading order for the next size.
        for (int i = linhasTabuleiro - 1; i >= 0; --i)
            for (QWidget* w : {static_cast<QWidget*>(j.Picture3[i]), static_cast<QWidget*>(j.Label2[i]),
                               static_cast<QWidget*>(j.Label6[i]), static_cast<QWidget*>(j.Picture2[i]),
                               static_cast<QWidget*>(j.Label1[i]), static_cast<QWidget*>(j.Picture1[i]),
                               static_cast<QWidget*>(j.Label3[i])})
                w->lower();
    }
}

}  // namespace
