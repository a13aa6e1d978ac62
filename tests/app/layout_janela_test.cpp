// The proportional layout as the real main window takes it, at several sizes.
#include "tests/app/janela_teste.h"
#include "tests/app/vista_apoio.h"

#include "app/programa.h"

#include "common/caixa_cor.h"
#include "common/lista_texto.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

// The factor table, in the window's own numbers: pixels for the controls on
// the window, twips for those in a frame.
struct Fator {
    const char* nome;
    bool naMoldura;
    int nL, nT, nW, nH;
};
constexpr Fator check2{"Check2", false, 496, 504, 417, 17};
constexpr Fator check1{"Check1", false, 8, 504, 153, 17};
constexpr Fator frame2{"Frame2", false, 856, 56, 305, 145};
constexpr Fator combo1{"Combo1", true, 480, 240, 3975, 315};
constexpr Fator combo2{"Combo2", true, 480, 720, 3975, 315};
constexpr Fator command1{"Command1", true, 3480, 1200, 975, 855};
constexpr Fator label5{"Label5", true, 120, 240, 375, 375};
constexpr Fator frame1{"Frame1", false, 856, 216, 305, 65};
constexpr Fator command2{"Command2", true, 2880, 600, 1455, 255};
constexpr Fator text2{"Text2", true, 360, 600, 1575, 285};
constexpr Fator label9{"Label9", true, 360, 240, 1575, 255};
constexpr Fator picture3{"Picture3", false, 744, 24, 17, 17};
constexpr Fator picture2{"Picture2", false, 360, 24, 17, 17};
constexpr Fator picture1{"Picture1", false, 40, 24, 17, 17};
constexpr Fator list1{"List1", false, 8, 528, 913, 220};
constexpr Fator label11{"Label11", false, 856, 288, 305, 81};
constexpr Fator label10{"Label10", false, 928, 568, 225, 33};
constexpr Fator label7{"Label7", false, 736, 752, 185, 17};
constexpr Fator label6{"Label6", false, 392, 24, 49, 25};
constexpr Fator label4{"Label4", false, 952, 536, 205, 13};
constexpr Fator label3{"Label3", false, 8, 24, 25, 11};
constexpr Fator label2{"Label2", false, 456, 24, 273, 27};
constexpr Fator label1{"Label1", false, 72, 24, 273, 27};

// What one edge of a control must be, in pixels before rounding; nothing
// when the size does not fix it (a self-sizing label's width).
struct Esperado {
    std::optional<double> x, y, w, h;
};

// A whole pixel is the exact value rounded once: within half a pixel.
constexpr double meioPixel = 0.5 + 1e-6;

class LayoutNaJanela : public ::testing::Test {
protected:
    void SetUp() override
    {
        prepararAplicacao();  // the faces and sizes the program gives itself
        ASSERT_TRUE(t.iniciar());
        // Row numbers 2 to 14 keep the left edge they got here, before the window is shown.
        larguraNaCriacao = j().frameGeometry().width() * twipsX();
        ASSERT_TRUE(mostrarEEsperar(&j()));
    }
    Form1& j() { return *t.janela; }
    double twipsX() { return 1440.0 / j().logicalDpiX(); }
    double twipsY() { return 1440.0 / j().logicalDpiY(); }

    double W() { return j().frameGeometry().width() * twipsX(); }
    double H() { return j().frameGeometry().height() * twipsY(); }
    // The factor table alone, in the control's own unit, converted to pixels.
    Esperado daTabela(const Fator& f)
    {
        const double ux = f.naMoldura ? twipsX() : 1;
        const double uy = f.naMoldura ? twipsY() : 1;
        return {W() * f.nL / 17595 / ux, H() * f.nT / 11850 / uy, W() * f.nW / 17595 / ux, H() * f.nH / 11850 / uy};
    }

    void conferir(const char* nome, const QWidget* w, const Esperado& e)
    {
        SCOPED_TRACE(nome);
        const QRect g = w->geometry();
        if (e.x) {
            EXPECT_NEAR(g.x(), *e.x, meioPixel) << nome << " left";
        }
        if (e.y) {
            EXPECT_NEAR(g.y(), *e.y, meioPixel) << nome << " top";
        }
        if (e.w) {
            EXPECT_NEAR(g.width(), *e.w, meioPixel) << nome << " width";
        }
        if (e.h) {
            EXPECT_NEAR(g.height(), *e.h, meioPixel) << nome << " height";
        }
    }

    // Every control of the table, the row stacking and the lower area, at the window's present size.
    void conferirTudo()
    {
        const double h = H() * 27 / 11850;  // the row height
        const double sh = j().area->height();
        const double T = twipsY();

        // Frames and the controls inside them, in twips from the frame's corner.
        const std::vector<std::pair<Fator, QWidget*>> simples{
            {frame2, j().Frame2}, {combo1, j().Combo1},   {combo2, j().Combo2},     {command1, j().Command1},
            {label5, j().Label5}, {frame1, j().Frame1},   {command2, j().Command2}, {text2, j().Text2},
            {label9, j().Label9}, {label11, j().Label11},
        };
        for (const auto& [f, w] : simples)
            conferir(f.nome, w, daTabela(f));
        EXPECT_EQ(j().Combo1->parentWidget(), j().Frame2);
        EXPECT_EQ(j().Label9->parentWidget(), j().Frame1);

        // The rows: one under the other from the top, each at row 0's left edges and sizes.
        for (int i = 0; i < 14; ++i) {
            SCOPED_TRACE("row " + std::to_string(i));
            const double topo = i * h;
            const std::vector<std::pair<Fator, QWidget*>> linha{
                {picture1, j().Picture1[i]}, {label1, j().Label1[i]}, {picture2, j().Picture2[i]},
                {label6, j().Label6[i]},     {label2, j().Label2[i]}, {picture3, j().Picture3[i]},
            };
            for (const auto& [f, w] : linha) {
                Esperado e = daTabela(f);
                e.y = topo;
                conferir(f.nome, w, e);
            }
            const double esquerdaNumero = (i == 0 ? W() : larguraNaCriacao) * label3.nL / 17595;
            conferir("Label3", j().Label3[i], {esquerdaNumero, topo, {}, {}});
            EXPECT_EQ(j().Label3[i]->text(), QString::number(i + 1));
        }

        // The lower area.
        const double topoLista = 14 * h + H() * 0.002;
        const Esperado tabelaLista = daTabela(list1);
        const double alturaLista = sh * 0.9 - topoLista >= 0 ? sh * 0.9 - topoLista : *tabelaLista.h;
        conferir("List1", j().List1, {tabelaLista.x, topoLista, tabelaLista.w, alturaLista});

        const Esperado tabelaCheck1 = daTabela(check1);
        const double topoChecks = topoLista - *tabelaCheck1.h;
        conferir("Check1", j().Check1, {tabelaCheck1.x, topoChecks, tabelaCheck1.w, tabelaCheck1.h});
        const Esperado tabelaCheck2 = daTabela(check2);
        conferir("Check2", j().Check2, {tabelaCheck2.x, topoChecks, tabelaCheck2.w, tabelaCheck2.h});

        // The count label right under the list as the list reports itself, at the list's left.
        const double larguraTela = j().screen()->geometry().width() * twipsX();
        EXPECT_EQ(j().Label7->x(), j().List1->x()) << "Label7 is not at the list's left edge";
        EXPECT_EQ(j().Label7->y(), j().List1->y() + j().List1->height()) << "Label7 is not right under the list";
        conferir("Label7", j().Label7, {{}, {}, larguraTela, daTabela(label7).h});

        const double topoVersao = H() * 0.8 / T;
        const Esperado tabelaVersao = daTabela(label10);
        conferir("Label10", j().Label10, {tabelaVersao.x, topoVersao, tabelaVersao.w, tabelaVersao.h});
        const Esperado tabelaLegenda = daTabela(label4);
        const double alturaLegenda = topoVersao - topoLista >= 0 ? topoVersao - topoLista : *tabelaLegenda.h;
        conferir("Label4", j().Label4, {tabelaLegenda.x, topoLista, tabelaLegenda.w, alturaLegenda});
    }

    JanelaTeste t;
    double larguraNaCriacao = 0;
};

TEST_F(LayoutNaJanela, CadaControleNoSeuLugarEmVariosTamanhos)
{
    struct Tamanho {
        const char* nome;
        QSize externo;        // pixels, frame and menu bar included
        bool listaSemAltura;  // the list's height would come out negative
    };
    const Tamanho tamanhos[] = {
        {"reference 17595 x 11850 twips", {1173, 790}, false},
        {"wider", {1760, 790}, false},
        {"taller", {1173, 1100}, false},
        {"short: the rows reach below 90 % of the client area", {1173, 48}, true},
        {"back at the reference", {1173, 790}, false},
    };
    for (const Tamanho& tam : tamanhos) {
        SCOPED_TRACE(tam.nome);
        ASSERT_TRUE(redimensionarExterno(&j(), tam.externo));
        const double fimDasLinhas = 14 * H() * 27 / 11850 + H() * 0.002;
        ASSERT_EQ(j().area->height() * 0.9 < fimDasLinhas, tam.listaSemAltura) << "the size does not test what it says";
        conferirTudo();
    }
}

TEST_F(LayoutNaJanela, NoTamanhoDeReferenciaOsNumerosDaTabela)
{
    ASSERT_TRUE(redimensionarExterno(&j(), {1173, 790}));
    ASSERT_DOUBLE_EQ(twipsY(), 15);
    // The table's integers themselves, and the lower area the reference size gives.
    EXPECT_EQ(j().Frame2->geometry(), QRect(856, 56, 305, 145));
    EXPECT_EQ(j().Combo1->geometry(), QRect(32, 16, 265, 21));    // 480, 240, 3975, 315 twips
    EXPECT_EQ(j().Command2->geometry(), QRect(192, 40, 97, 17));  // 2880, 600, 1455, 255 twips
    EXPECT_EQ(j().Picture2[0]->geometry(), QRect(360, 0, 17, 17));
    EXPECT_EQ(j().Label1[13]->geometry(), QRect(72, 13 * 27, 273, 27));
    EXPECT_EQ(j().List1->y(), 402);   // 401.7
    EXPECT_EQ(j().Check1->y(), 385);  // 384.7
    EXPECT_EQ(j().Label10->y(), 632);
    EXPECT_EQ(j().Label4->geometry(), QRect(952, 402, 205, 230));
}

// On a screen of low density 80 % of the outer height falls above the list,
// and the list would end above its own top: the list and the legend keep the
// heights the factor table gave them.
TEST_F(LayoutNaJanela, EmTelaPoucoDensaListaELegendaGuardamAAlturaDaTabela)
{
    if (twipsY() < 24)
        GTEST_SKIP() << "needs a screen under 60 dots per inch; ctest runs it so as test_form1_vista_baixa_densidade";
    for (const QSize externo : {QSize(1173, 790), QSize(800, 500)}) {
        SCOPED_TRACE(std::to_string(externo.width()) + " x " + std::to_string(externo.height()));
        ASSERT_TRUE(redimensionarExterno(&j(), externo));
        const double topoLista = 14 * H() * 27 / 11850 + H() * 0.002;
        ASSERT_LT(H() * 0.8 / twipsY(), topoLista) << "the legend's height would not come out negative";
        ASSERT_LT(j().area->height() * 0.9, topoLista) << "the list's height would not come out negative";
        conferirTudo();
    }
}

// Growing the window moves every control sideways in proportion and keeps every top.
TEST_F(LayoutNaJanela, MaisLargaSoMudaOsLados)
{
    ASSERT_TRUE(redimensionarExterno(&j(), {1173, 790}));
    const double esquerdaNaCriacao = larguraNaCriacao * label3.nL / 17595;
    QList<QWidget*> todos{j().Check1,  j().Check2,  j().Frame2,   j().Combo1, j().Combo2, j().Command1,
                          j().Label5,  j().Frame1,  j().Command2, j().Text2,  j().Label9, j().List1,
                          j().Label11, j().Label10, j().Label7,   j().Label4};
    for (int i = 0; i < 14; ++i)
        todos << j().Label1[i] << j().Label2[i] << j().Label3[i] << j().Label6[i] << j().Picture1[i] << j().Picture2[i]
              << j().Picture3[i];
    QList<int> topos;
    for (QWidget* w : todos)
        topos << w->y();
    ASSERT_TRUE(redimensionarExterno(&j(), {2346, 790}));
    for (int k = 0; k < todos.size(); ++k)
        EXPECT_EQ(todos[k]->y(), topos[k]) << todos[k]->objectName().toStdString() << " #" << k;
    // At twice the width the row numbers 2 to 14 must still stand where they were made.
    ASSERT_NE(qRound(esquerdaNaCriacao), j().Label3[0]->x()) << "this size cannot tell the row-number rule";
    for (int i = 1; i < 14; ++i)
        EXPECT_EQ(j().Label3[i]->x(), qRound(esquerdaNaCriacao)) << "row number " << i + 1 << " moved sideways";
}

}  // namespace
