// The theme on the real main window: after start-up from cores.bin and after
// "Salvar" in the real editor, what takes the theme and what keeps its colours.
#include "tests/app/janela_teste.h"
#include "tests/app/vista_apoio.h"

#include "app/programa.h"

#include "common/caixa_cor.h"
#include "common/lista_texto.h"
#include "search/form2.h"
#include "theme/controlador_tema.h"
#include "theme/form5.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr Cor branco = corBranca;
constexpr Cor preto = 0x00000000;

// The stored theme the program starts with: none of its colours is a default.
constexpr Cor secos = 0x00008000;
constexpr Cor peloMenos = 0x00800080;
constexpr Cor contra = 0x00808000;
constexpr Cor textos = 0x0000FFFF;
constexpr Cor fundo = 0x00402010;

// What the player saves in the editor: new secos, a chosen text colour, a
// white background with the automatic text on (so the texts turn black).
constexpr Cor novosSecos = 0x000080FF;
constexpr Cor textoEscolhido = 0x00000080;
constexpr Cor novoFundo = branco;
constexpr Cor textoDerivado = preto;

QColor corDoPixel(const QImage& imagem, QPoint p)
{
    return QColor(imagem.pixel(p)).toRgb();
}

// A themed control: the palette role of its background (none: transparent)
// and of its text (none: it has no text of its own).
struct Tematico {
    std::string nome;
    const QWidget* w;
    std::optional<QPalette::ColorRole> fundo;
    std::optional<QPalette::ColorRole> texto;
};

std::vector<Tematico> tematicos(Form1& j)
{
    std::vector<Tematico> c{
        {"Form1", j.area, QPalette::Window, {}},
        {"List1", j.List1, QPalette::Base, QPalette::Text},
        {"List1 lines", j.List1->viewport(), QPalette::Base, QPalette::Text},
        {"Combo1", j.Combo1, QPalette::Base, QPalette::Text},
        {"Combo1 field", j.Combo1->lineEdit(), QPalette::Base, QPalette::Text},
        {"Combo2", j.Combo2, QPalette::Base, QPalette::Text},
        {"Combo2 field", j.Combo2->lineEdit(), QPalette::Base, QPalette::Text},
        // The arrow part of a combo is drawn from the button roles.
        {"Combo1 arrow", j.Combo1, QPalette::Button, QPalette::ButtonText},
        {"Combo2 arrow", j.Combo2, QPalette::Button, QPalette::ButtonText},
        {"Frame1", j.Frame1, QPalette::Window, QPalette::WindowText},
        {"Frame2", j.Frame2, QPalette::Window, QPalette::WindowText},
        {"Text2", j.Text2, QPalette::Base, QPalette::Text},
        {"Check1", j.Check1, QPalette::Window, QPalette::WindowText},
        {"Check2", j.Check2, QPalette::Window, QPalette::WindowText},
        {"Label4", j.Label4, {}, QPalette::WindowText},
        {"Label9", j.Label9, {}, QPalette::WindowText},
        {"Label10", j.Label10, {}, QPalette::WindowText},
        {"Label11", j.Label11, {}, QPalette::WindowText},
    };
    for (int r = 0; r < 14; ++r) {
        const std::string n = "(" + std::to_string(r) + ")";
        c.push_back({"Label1" + n, j.Label1[r], {}, QPalette::WindowText});
        c.push_back({"Label2" + n, j.Label2[r], {}, QPalette::WindowText});
        c.push_back({"Label3" + n, j.Label3[r], {}, QPalette::WindowText});
        c.push_back({"Label6" + n, j.Label6[r], {}, QPalette::WindowText});
    }
    return c;
}

// Colours a control had before any theme touched it.
struct Intocado {
    std::string nome;
    const QWidget* w;
    std::vector<QPalette::ColorRole> papeis;
    QPalette esperada;
};

class TemaNaJanela : public ::testing::Test {
protected:
    void SetUp() override
    {
        prepararAplicacao();  // the faces and sizes the program gives itself
        gravarCores(t.pasta.path(), {secos, peloMenos, contra, textos, fundo});
        t.servidor.responderCom([](const ServidorBruto::Pedido& p) {
            ServidorBruto::Resposta r;
            r.corpo = p.linha.startsWith("GET /menupc") ? concursoDeTeste() : QByteArray("bolao;1\r\n");
            return r;
        });
        ASSERT_TRUE(t.iniciarComoEsta());
        ASSERT_TRUE(mostrarEEsperar(&j()));
        ASSERT_TRUE(redimensionarExterno(&j(), {1173, 790}));
    }
    Form1& j() { return *t.janela; }

    void esperarTema(Cor corFundo, Cor corTextos)
    {
        for (const Tematico& c : tematicos(j())) {
            if (c.fundo) {
                EXPECT_EQ(c.w->palette().color(*c.fundo), qcor(corFundo)) << c.nome << " background";
            } else {
                EXPECT_FALSE(c.w->autoFillBackground()) << c.nome << " is not transparent";
            }
            if (c.texto) {
                EXPECT_EQ(c.w->palette().color(*c.texto), qcor(corTextos)) << c.nome << " text";
            }
        }
        EXPECT_TRUE(j().area->autoFillBackground()) << "the window does not paint its background";
        // The drop-down lists of the combos are windows of their own.
        for (const QComboBox* combo : {j().Combo1, j().Combo2}) {
            EXPECT_EQ(combo->view()->palette().color(QPalette::Base), qcor(corFundo)) << "combo list background";
            EXPECT_EQ(combo->view()->palette().color(QPalette::Text), qcor(corTextos)) << "combo list text";
        }
    }

    // What keeps the colours of its design or of the platform, whatever the theme.
    std::vector<Intocado> intocados()
    {
        const std::vector<QPalette::ColorRole> fundoETexto{QPalette::Window, QPalette::WindowText};
        const std::vector<QPalette::ColorRole> plataforma{QPalette::Button,    QPalette::ButtonText,
                                                          QPalette::Window,    QPalette::WindowText,
                                                          QPalette::Highlight, QPalette::HighlightedText};
        QPalette rotuloBranco;
        rotuloBranco.setColor(QPalette::WindowText, Qt::white);
        std::vector<Intocado> v{
            {"Label5", j().Label5, {QPalette::WindowText}, rotuloBranco},
            {"Label7", j().Label7, {QPalette::WindowText}, rotuloBranco},
            {"Command1", j().Command1, {QPalette::Button, QPalette::ButtonText}, QApplication::palette(j().Command1)},
            {"Command2", j().Command2, {QPalette::Button, QPalette::ButtonText}, QApplication::palette(j().Command2)},
            {"menu bar", j().menuBar(), plataforma, QApplication::palette(j().menuBar())},
            {"menu Ranking das Lotéricas", j().rk_lt, plataforma, QApplication::palette(j().rk_lt)},
            {"menu configurações", j().mnconfig, plataforma, QApplication::palette(j().mnconfig)},
        };
        Form5* editor = j().tema().editor();
        QPalette editorPreto;
        editorPreto.setColor(QPalette::Window, Qt::black);
        editorPreto.setColor(QPalette::WindowText, Qt::white);
        v.push_back({"Form5", editor, {QPalette::Window}, editorPreto});
        v.push_back({"Form5 Check1", editor->Check1, fundoETexto, editorPreto});
        for (QLabel* l : editor->Label1)
            v.push_back({"Form5 " + l->text().toStdString(), l, {QPalette::WindowText}, editorPreto});
        return v;
    }

    void esperarIntocados()
    {
        for (const Intocado& c : intocados()) {
            for (QPalette::ColorRole papel : c.papeis)
                EXPECT_EQ(c.w->palette().color(papel), c.esperada.color(papel)) << c.nome << " role " << papel;
        }
        EXPECT_FALSE(j().Label5->autoFillBackground()) << "Label5 is not transparent";
        EXPECT_FALSE(j().Label7->autoFillBackground()) << "Label7 is not transparent";
    }

    // What the window has really painted, once the pending paints are done
    // (as a modal box's own event loop would do them).
    QImage pintado()
    {
        QApplication::processEvents();
        QApplication::processEvents();
        return copiarSuperficie(superficiePintada(&j()));
    }

    // A few pixels as painted: the window, the list, a frame, the combo's field,
    // a row's text, the legend, and the two labels that stay white.
    void esperarPintura(Cor corFundo, Cor corTextos)
    {
        const QImage janela = pintado();
        const auto ponto = [&](const QWidget* w, QPoint p) { return corDoPixel(janela, w->mapTo(&j(), p)); };
        EXPECT_EQ(ponto(j().area, {800, 100}), qcor(corFundo)) << "window background, between board and frames";
        EXPECT_EQ(ponto(j().List1->viewport(), j().List1->viewport()->rect().center()), qcor(corFundo))
            << "list background";
        // Above the frame's line, beside its caption: the style tints the inside of the frame.
        EXPECT_EQ(ponto(j().Frame2, {j().Frame2->width() - 4, 2}), qcor(corFundo)) << "frame background";
        EXPECT_EQ(ponto(j().Text2, j().Text2->rect().center()), qcor(corFundo)) << "text box background";
        EXPECT_EQ(ponto(j().Combo1, {j().Combo1->width() * 3 / 4, j().Combo1->height() / 2}), qcor(corFundo))
            << "combo field background";

        struct Texto {
            const char* nome;
            const QWidget* w;
            QRect onde;                // in the control; its letters and nothing else
            Cor cor;                   // the colour its letters must have
            std::optional<Cor> nunca;  // a colour they must not have
        };
        const auto todo = [](const QWidget* w) { return w->rect(); };
        const QRect legendaFrame1(0, 0, j().Frame1->width(), j().Frame1->fontMetrics().height());
        const Texto letras[] = {
            {"Label1(0)", j().Label1[0], todo(j().Label1[0]), corTextos, branco},
            {"Label4", j().Label4, todo(j().Label4), corTextos, branco},
            {"Label11", j().Label11, todo(j().Label11), corTextos, branco},
            {"Check2", j().Check2, todo(j().Check2), corTextos, {}},  // its square stays white
            {"Frame1 caption", j().Frame1, legendaFrame1, corTextos, branco},
            {"Label5", j().Label5, todo(j().Label5), branco, corTextos},
            {"Label7", j().Label7, todo(j().Label7), branco, corTextos},
        };
        constexpr int perto = 40;
        for (const Texto& l : letras) {
            const QRect r = l.onde.translated(l.w->mapTo(&j(), QPoint(0, 0)));
            if (l.cor != corFundo) {
                EXPECT_GT(contarPixels(janela, r, qcor(l.cor), perto), 0)
                    << l.nome << " letters are not painted in their colour";
            }
            if (l.nunca && *l.nunca != corFundo) {
                EXPECT_EQ(contarPixels(janela, r, qcor(*l.nunca), perto), 0)
                    << l.nome << " painted in a colour it must not take";
            }
        }
        // Buttons keep the platform's face, not the theme's background.
        const QRect botao(j().Command1->mapTo(&j(), QPoint(0, 0)), j().Command1->size());
        EXPECT_LT(contarPixels(janela, botao, qcor(corFundo)), botao.width() * botao.height() / 10)
            << "Command1 painted with the theme's background";
    }

    JanelaTeste t;
};

TEST_F(TemaNaJanela, PartidaDoArquivoESalvarNoEditor)
{
    // A search, so that the count label shows a text.
    QTest::mouseClick(j().Command1, Qt::LeftButton);
    ASSERT_EQ(j().Label7->text(), u"1 resultado"_s);
    // Marks in the stored colours, and a box left unmarked.
    QTest::mouseClick(j().Picture1[0], Qt::LeftButton);
    QTest::mouseClick(j().Picture2[1], Qt::RightButton);
    ASSERT_EQ(j().Picture1[0]->cor(), secos);
    ASSERT_EQ(j().Picture2[1]->cor(), peloMenos);

    {
        SCOPED_TRACE("after start-up");
        esperarTema(fundo, textos);
        esperarIntocados();
        esperarPintura(fundo, textos);
        EXPECT_EQ(j().Picture3[0]->cor(), branco);
    }

    // "Salvar" in the real editor, through the menu, the swatches and the button.
    struct DuranteOSalvo {
        QImage tela;
        bool editorVisivel = false;
        QColor fundoDaJanela;
    };
    std::optional<DuranteOSalvo> durante;
    t.mensageiro.aoInformar = [&](const QString& texto) {
        if (texto == u"salvo"_s) {
            Form5* editor = j().tema().editorExistente();
            durante = DuranteOSalvo{pintado(), editor && editor->isVisible(),
                                    j().area->palette().color(QPalette::Window)};
        }
    };
    quandoModalAbrir([this](QWidget* modal) {
        auto* f = qobject_cast<Form5*>(modal);
        if (!f) {
            modal->close();
            return;
        }
        const std::pair<int, Cor> escolhas[] = {{0, novosSecos}, {3, textoEscolhido}, {4, novoFundo}};
        for (const auto& [amostra, cor] : escolhas) {
            t.seletor.resposta = cor;
            QTest::mouseClick(f->Picture1[static_cast<std::size_t>(amostra)], Qt::LeftButton);
        }
        QStyleOptionButton opcao;
        opcao.initFrom(f->Check1);
        const QRect quadrado = f->Check1->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opcao, f->Check1);
        QTest::mouseClick(f->Check1, Qt::LeftButton, {}, quadrado.center());
        QTest::mouseClick(f->Command1, Qt::LeftButton);
    });
    ASSERT_TRUE(escolherNoMenu(&j(), j().mnconfig, j().mncores));
    ASSERT_EQ(t.mensageiro.mensagens.value(0), u"salvo"_s);

    // While "salvo" is open: the marks already new, the rest of the window still old.
    ASSERT_TRUE(durante.has_value()) << "no \"salvo\" box";
    {
        SCOPED_TRACE("while \"salvo\" is open");
        EXPECT_TRUE(durante->editorVisivel) << "the editor is hidden before the box is closed";
        const QImage& tela = durante->tela;
        const auto centro = [&](const QWidget* w) { return corDoPixel(tela, w->mapTo(&j(), w->rect().center())); };
        EXPECT_EQ(centro(j().Picture1[0]), qcor(novosSecos)) << "the Seco mark does not show its new colour";
        EXPECT_EQ(centro(j().Picture2[1]), qcor(peloMenos));
        EXPECT_EQ(centro(j().Picture3[0]), qcor(branco));
        EXPECT_EQ(corDoPixel(tela, j().area->mapTo(&j(), QPoint(800, 100))), qcor(fundo))
            << "the window took its new background before the box closed";
        EXPECT_EQ(durante->fundoDaJanela, qcor(fundo));
        const QRect legenda(j().Label4->mapTo(&j(), QPoint(0, 0)), j().Label4->size());
        EXPECT_GT(contarPixels(tela, legenda, qcor(textos), 40), 0) << "the legend lost its old text colour too early";
    }

    {
        SCOPED_TRACE("after \"salvo\" is closed");
        EXPECT_FALSE(j().tema().editorExistente()->isVisible());
        esperarTema(novoFundo, textoDerivado);
        esperarIntocados();
        // White on white: Label5 and Label7 can no longer be seen.
        esperarPintura(novoFundo, textoDerivado);
        EXPECT_EQ(j().Picture1[0]->cor(), novosSecos);
        EXPECT_EQ(j().Picture2[1]->cor(), peloMenos);
        EXPECT_EQ(j().Picture3[0]->cor(), branco);
    }

    // The list window keeps its own design whatever the theme.
    QColor fundoForm2, fundoLista, textoLista;
    QPalette listaPlataforma;
    quandoModalAbrir([&](QWidget* modal) {
        if (auto* f = qobject_cast<Form2*>(modal)) {
            fundoForm2 = f->palette().color(QPalette::Window);
            fundoLista = f->List1->palette().color(QPalette::Base);
            textoLista = f->List1->palette().color(QPalette::Text);
            listaPlataforma = QApplication::palette(f->List1);
        }
        modal->close();
    });
    ASSERT_TRUE(escolherNoMenu(&j(), j().rk_lt, j().menu_rank1));
    EXPECT_EQ(fundoForm2, QColor(Qt::black)) << "Form2 took the theme";
    EXPECT_EQ(fundoLista, listaPlataforma.color(QPalette::Base)) << "Form2's list took the theme";
    EXPECT_EQ(textoLista, listaPlataforma.color(QPalette::Text)) << "Form2's list took the theme";
}

}  // namespace
