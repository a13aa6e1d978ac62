/*
 * Drives the board's boxes and team labels with simulated mouse events and reads the resulting
 * colours back a whole row at a time, so a box that should have stayed white is checked along with
 * the one that was clicked. The fixture gives each test its own started and exposed window.
 * Colours build up on a row within a test, so the order of the clicks matters.
 */
#include "tests/app/janela_teste.h"

#include "common/caixa_cor.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr Cor azul = 0x00FF0000;
constexpr Cor amarelo = 0x0000FFFF;
constexpr Cor vermelho = 0x000000FF;

class MarcacaoNaJanela : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(t.iniciar());
        t.janela->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(t.janela.get()));
    }
    void soltar(CaixaCor* caixa, Qt::MouseButton botao) { QTest::mouseClick(caixa, botao); }
    std::array<Cor, 3> linha(int i) const
    {
        return {t.janela->Picture1[i]->cor(), t.janela->Picture2[i]->cor(), t.janela->Picture3[i]->cor()};
    }
    JanelaTeste t;
};

TEST_F(MarcacaoNaJanela, ButtonsSetTheirMarksOnTheBoxes)
{
    Form1& j = *t.janela;
    soltar(j.Picture1[0], Qt::LeftButton);
    soltar(j.Picture2[0], Qt::LeftButton);
    soltar(j.Picture3[0], Qt::LeftButton);
    EXPECT_EQ(linha(0), (std::array<Cor, 3>{azul, azul, azul}));

    // The row was all blue, so this also shows that the right button whitens the other two boxes.
    soltar(j.Picture2[0], Qt::RightButton);
    EXPECT_EQ(linha(0), (std::array<Cor, 3>{corBranca, amarelo, corBranca}));

    soltar(j.Picture3[1], Qt::MiddleButton);
    EXPECT_EQ(linha(1), (std::array<Cor, 3>{corBranca, corBranca, vermelho}));

    j.Check2->setChecked(true);
    soltar(j.Picture1[2], Qt::RightButton);
    EXPECT_EQ(linha(2), (std::array<Cor, 3>{vermelho, corBranca, corBranca}));
    // A box that already has the colour the button would give goes back to white.
    soltar(j.Picture1[2], Qt::RightButton);
    EXPECT_EQ(linha(2), (std::array<Cor, 3>{corBranca, corBranca, corBranca}));
    // The model behind the boxes holds the same colours.
    EXPECT_EQ(j.tabuleiro().cor(1, Coluna::Dois), vermelho);
}

TEST_F(MarcacaoNaJanela, DoubleClickOnATeamNameMarksOrClearsTheRow)
{
    Form1& j = *t.janela;
    // The red mark gives the double click something to replace: white, white, red becomes all
    // blue.
    soltar(j.Picture3[4], Qt::MiddleButton);
    QTest::mouseDClick(j.Label1[4], Qt::LeftButton);
    EXPECT_EQ(linha(4), (std::array<Cor, 3>{azul, azul, azul}));
    QTest::mouseDClick(j.Label2[4], Qt::LeftButton);
    EXPECT_EQ(linha(4), (std::array<Cor, 3>{corBranca, corBranca, corBranca}));
    EXPECT_EQ(linha(3), (std::array<Cor, 3>{corBranca, corBranca, corBranca}));
}

}  // namespace
