// The board from the keyboard, on the real window: the keys do what the
// mouse's releases and double click do (the same steps, one window driven by
// keys and one by the mouse, end with the same boxes), in every theme; the
// board is one Tab stop, first; and its focus mark shows only once the
// keyboard is used, around the box, in checks of black and white that no
// theme's colours hide or take for a mark.
#include "tests/app/janela_teste.h"
#include "tests/app/vista_apoio.h"

#include "app/programa.h"
#include "app/teclado_tabuleiro.h"
#include "board/palpites.h"
#include "common/caixa_cor.h"
#include "common/lista_texto.h"
#include "common/marca_foco.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr Cor azul = 0x00FF0000;
constexpr Cor amarelo = 0x0000FFFF;
constexpr Cor vermelho = 0x000000FF;
constexpr Cor branco = corBranca;
constexpr Cor preto = 0x00000000;

// Polls the event loop until `pronto` holds (a loaded machine paints late).
bool esperarAte(const std::function<bool()>& pronto, int ms = 5000)
{
    QElapsedTimer relogio;
    relogio.start();
    while (!pronto()) {
        if (relogio.elapsed() > ms)
            return false;
        QTest::qWait(5);
    }
    return true;
}

CaixaCor* caixaDe(Form1& j, int linha, int coluna)
{
    return coluna == 0 ? j.Picture1[linha] : coluna == 1 ? j.Picture2[linha] : j.Picture3[linha];
}

// A theme as cores.bin holds it: secos, pelo menos, contra, textos, fundo; the automatic-text switch.
struct Tema {
    const char* nome;
    std::array<Cor, 5> cores;
    std::int16_t automatico;
};
const Tema temas[] = {
    {"default", {azul, amarelo, vermelho, branco, preto}, 0},
    {"light: black on white", {azul, amarelo, vermelho, preto, branco}, 0},
    {"automatic text on a mid grey", {azul, amarelo, vermelho, branco, 0x00808080}, 1},
    {"background as blue as the secos", {azul, amarelo, vermelho, branco, azul}, 0},
    {"secos = contra", {azul, amarelo, azul, branco, preto}, 0},
    {"pelo menos white", {azul, branco, vermelho, branco, preto}, 0},
    {"marks black and white on black", {preto, branco, 0x00404040, branco, preto}, 0},
};

class JanelaDeTeclado {
public:
    explicit JanelaDeTeclado(const Tema& tema)
    {
        gravarCores(t.pasta.path(), tema.cores, tema.automatico);
        ok = t.iniciar();
        if (!ok)
            return;
        ok = mostrarEEsperar(&j());
        j().activateWindow();
        ok = ok && QTest::qWaitForWindowActive(&j());
    }
    Form1& j() { return *t.janela; }
    QWidget* foco() const { return QApplication::focusWidget(); }
    void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(foco(), k, m); }
    // The arrows from wherever the board's focus is to (linha, coluna).
    void irPara(int linha, int coluna)
    {
        for (int n = 0; n < linhasTabuleiro && j().teclado().linha() != linha; ++n)
            tecla(j().teclado().linha() < linha ? Qt::Key_Down : Qt::Key_Up);
        for (int n = 0; n < 3 && static_cast<int>(j().teclado().coluna()) != coluna; ++n)
            tecla(static_cast<int>(j().teclado().coluna()) < coluna ? Qt::Key_Right : Qt::Key_Left);
        EXPECT_EQ(foco(), caixaDe(j(), linha, coluna))
            << "the arrows did not reach row " << linha << ", column " << coluna;
    }
    std::array<Cor, 42> caixas()
    {
        std::array<Cor, 42> cores{};
        for (int i = 0; i < linhasTabuleiro; ++i)
            for (int c = 0; c < 3; ++c)
                cores[static_cast<std::size_t>(3 * i + c)] = caixaDe(j(), i, c)->cor();
        return cores;
    }
    JanelaTeste t;
    bool ok = false;
};

// One thing the player does, by key and by mouse.
enum class Acao { Esquerdo, Direito, Centro, Linha };
struct Passo {
    int linha, coluna;
    Acao acao;
    // The key used for it: each of the keys that stand for a button is tried somewhere.
    Qt::Key tecla;
    Qt::KeyboardModifiers modificadores = Qt::NoModifier;
};

struct Caso {
    const char* nome;
    bool check2;
    std::vector<Passo> passos;
    std::array<Cor, 3> linha;  // the row of the last step afterwards, in the default theme
};

const Caso casos[] = {
    {"Space marks seco, E clears it",
     false,
     {{0, 0, Acao::Esquerdo, Qt::Key_Space}, {0, 0, Acao::Esquerdo, Qt::Key_E}},
     {branco, branco, branco}},
    {"three lefts make a triple",
     false,
     {{1, 0, Acao::Esquerdo, Qt::Key_Space}, {1, 1, Acao::Esquerdo, Qt::Key_E}, {1, 2, Acao::Esquerdo, Qt::Key_Space}},
     {azul, azul, azul}},
    {"right on X of a triple leaves pelo menos alone",
     false,
     {{2, 0, Acao::Linha, Qt::Key_T}, {2, 1, Acao::Direito, Qt::Key_D}},
     {branco, amarelo, branco}},
    {"the Menu key is the right button", false, {{3, 2, Acao::Direito, Qt::Key_Menu}}, {branco, branco, amarelo}},
    {"Shift+F10 is the right button",
     false,
     {{4, 1, Acao::Direito, Qt::Key_F10, Qt::ShiftModifier}},
     {branco, amarelo, branco}},
    {"middle sets contra and clears the row",
     false,
     {{5, 0, Acao::Esquerdo, Qt::Key_Space}, {5, 1, Acao::Esquerdo, Qt::Key_Space}, {5, 2, Acao::Centro, Qt::Key_C}},
     {branco, branco, vermelho}},
    {"a left on column 2 next to pelo menos",
     false,
     {{6, 0, Acao::Direito, Qt::Key_D}, {6, 2, Acao::Esquerdo, Qt::Key_E}},
     {branco, branco, azul}},
    {"with Check2 the right button sets contra, and clears it",
     true,
     {{7, 0, Acao::Direito, Qt::Key_D}, {7, 0, Acao::Direito, Qt::Key_Menu}, {7, 1, Acao::Direito, Qt::Key_D}},
     {branco, vermelho, branco}},
    {"T marks a row whose column 1 is unmarked, even over contra",
     false,
     {{8, 2, Acao::Centro, Qt::Key_C}, {8, 1, Acao::Linha, Qt::Key_T}},
     {azul, azul, azul}},
    {"T on a row whose column 1 is seco clears it",
     false,
     {{9, 0, Acao::Esquerdo, Qt::Key_Space}, {9, 1, Acao::Esquerdo, Qt::Key_Space}, {9, 2, Acao::Linha, Qt::Key_T}},
     {branco, branco, branco}},
    {"a capital letter is the same key",
     false,
     {{13, 1, Acao::Esquerdo, Qt::Key_E, Qt::ShiftModifier}},
     {branco, azul, branco}},
};

void pelaTecla(JanelaDeTeclado& w, const Passo& p)
{
    w.irPara(p.linha, p.coluna);
    w.tecla(p.tecla, p.modificadores);
}

void peloRato(JanelaDeTeclado& w, const Passo& p)
{
    Form1& j = w.j();
    switch (p.acao) {
    case Acao::Esquerdo:
        QTest::mouseClick(caixaDe(j, p.linha, p.coluna), Qt::LeftButton);
        break;
    case Acao::Direito:
        QTest::mouseClick(caixaDe(j, p.linha, p.coluna), Qt::RightButton);
        break;
    case Acao::Centro:
        QTest::mouseClick(caixaDe(j, p.linha, p.coluna), Qt::MiddleButton);
        break;
    case Acao::Linha:
        QTest::mouseDClick(j.Label1[p.linha], Qt::LeftButton);
        break;
    }
}

// Each step by its key on one window and by the mouse on another: the same
// boxes, so the same pick text, in every theme; in the default theme, the
// marks the marking rules give.
TEST(TecladoNoTabuleiro, CadaTeclaFazOQueOBotaoDoMouseFaz)
{
    prepararAplicacao();
    for (const Tema& tema : temas) {
        SCOPED_TRACE(tema.nome);
        for (const Caso& caso : casos) {
            SCOPED_TRACE(caso.nome);
            JanelaDeTeclado teclas(tema);
            JanelaDeTeclado rato(tema);
            ASSERT_TRUE(teclas.ok && rato.ok);
            teclas.j().activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&teclas.j()));
            // Ticked by the keyboard too: Tab to it and Space, as a player without a mouse does.
            if (caso.check2) {
                for (int n = 0; n < 20 && teclas.foco() != teclas.j().Check2; ++n)
                    teclas.tecla(Qt::Key_Tab);
                ASSERT_EQ(teclas.foco(), teclas.j().Check2);
                teclas.tecla(Qt::Key_Space);
                ASSERT_TRUE(teclas.j().Check2->isChecked());
                teclas.tecla(Qt::Key_Backtab);
                teclas.tecla(Qt::Key_Backtab);
                ASSERT_TRUE(qobject_cast<CaixaCor*>(teclas.foco())) << "Shift+Tab from Check1 goes back to the board";
                rato.j().Check2->setChecked(true);
            }
            for (const Passo& p : caso.passos) {
                pelaTecla(teclas, p);
                peloRato(rato, p);
            }
            EXPECT_EQ(teclas.caixas(), rato.caixas()) << "the keys must leave the boxes the mouse leaves";
            const CoresMarcas cores{tema.cores[0], tema.cores[1], tema.cores[2]};
            EXPECT_EQ(codificarPalpites(teclas.j().tabuleiro(), cores), codificarPalpites(rato.j().tabuleiro(), cores));
            if (&tema == &temas[0]) {
                const int linha = caso.passos.back().linha;
                const std::array<Cor, 3> vista{caixaDe(teclas.j(), linha, 0)->cor(),
                                               caixaDe(teclas.j(), linha, 1)->cor(),
                                               caixaDe(teclas.j(), linha, 2)->cor()};
                EXPECT_EQ(vista, caso.linha);
            }
        }
    }
}

// The arrows and the keys that go far, and what they never do: wrap round.
TEST(TecladoNoTabuleiro, AsSetasAndamDeCaixaEmCaixaSemDarAVolta)
{
    prepararAplicacao();
    JanelaDeTeclado w(temas[0]);
    ASSERT_TRUE(w.ok);
    ASSERT_EQ(w.foco(), w.j().Picture1[0])
        << "the window opens with the focus on the board's first box, not on "
        << (w.foco() ? w.foco()->metaObject()->className() : "nothing") << " "
        << (w.foco() && w.foco()->parentWidget() ? w.foco()->parentWidget()->metaObject()->className() : "");
    const struct {
        Qt::Key tecla;
        Qt::KeyboardModifiers modificadores;
        int linha, coluna;
    } passos[] = {
        {Qt::Key_Up, {}, 0, 0},
        {Qt::Key_Left, {}, 0, 0},
        {Qt::Key_Right, {}, 0, 1},
        {Qt::Key_Right, {}, 0, 2},
        {Qt::Key_Right, {}, 0, 2},
        {Qt::Key_Down, {}, 1, 2},
        {Qt::Key_Home, {}, 1, 0},
        {Qt::Key_End, {}, 1, 2},
        {Qt::Key_PageDown, {}, 13, 2},
        {Qt::Key_Down, {}, 13, 2},
        {Qt::Key_PageUp, {}, 0, 2},
        {Qt::Key_End, Qt::ControlModifier, 13, 2},
        {Qt::Key_Home, Qt::ControlModifier, 0, 0},
        {Qt::Key_Down, Qt::KeypadModifier, 1, 0},
    };
    for (const auto& p : passos) {
        w.tecla(p.tecla, p.modificadores);
        EXPECT_EQ(w.foco(), caixaDe(w.j(), p.linha, p.coluna))
            << "after key " << p.tecla << " the focus should be on row " << p.linha << ", column " << p.coluna;
    }
    EXPECT_EQ(w.caixas(), JanelaDeTeclado(temas[0]).caixas()) << "moving marks nothing";
}

// One Tab stop, first: the rest of the window keeps its order, the "?"
// before the tolerances; Tab leaves the board from the box it is on and
// Shift+Tab comes back to that box.
TEST(TecladoNoTabuleiro, OTabuleiroEhUmaParadaDoTabAntesDosOutrosControles)
{
    prepararAplicacao();
    JanelaDeTeclado w(temas[0]);
    ASSERT_TRUE(w.ok);
    Form1& j = w.j();
    w.irPara(5, 2);
    const std::vector<QWidget*> ordem{j.Check1,   j.Check2, j.ajudaPeloTeclado, j.Combo1, j.Combo2,
                                      j.Command1, j.Text2,  j.Command2,         j.List1,  j.Picture3[5]};
    for (QWidget* esperado : ordem) {
        w.tecla(Qt::Key_Tab);
        QWidget* visto = w.foco();
        // An editable box's focus is its text field's.
        if (visto && visto->parentWidget() && qobject_cast<QComboBox*>(visto->parentWidget()))
            visto = visto->parentWidget();
        EXPECT_EQ(visto, esperado) << "Tab went to " << (visto ? visto->metaObject()->className() : "nothing");
    }
    w.tecla(Qt::Key_Tab);
    ASSERT_EQ(w.foco(), j.Check1);
    w.tecla(Qt::Key_Backtab);
    EXPECT_EQ(w.foco(), j.Picture3[5]) << "Shift+Tab comes back to the box the board was on";
    EXPECT_EQ(w.caixas(), JanelaDeTeclado(temas[0]).caixas()) << "going through the window marks nothing";
}

// The "?" from the keyboard: Tab reaches it after the check boxes, and Space
// or Enter show the help, as its click does; the help's text stays as it is.
TEST(TecladoNoTabuleiro, OPontoDeInterrogacaoAbrePeloTeclado)
{
    prepararAplicacao();
    JanelaDeTeclado w(temas[0]);
    ASSERT_TRUE(w.ok);
    QTest::mouseClick(w.j().Label5, Qt::LeftButton);
    ASSERT_EQ(w.t.mensageiro.mensagens.size(), 1);
    const QString ajuda = w.t.mensageiro.mensagens.first();
    for (int n = 0; n < 4 && w.foco() != w.j().ajudaPeloTeclado; ++n)
        w.tecla(Qt::Key_Tab);
    ASSERT_EQ(w.foco(), w.j().ajudaPeloTeclado);
    for (const Qt::Key tecla : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
        w.tecla(tecla);
    EXPECT_EQ(w.t.mensageiro.mensagens, QStringList(4, ajuda)) << "each key shows the help the click shows";
    w.tecla(Qt::Key_A);
    EXPECT_EQ(w.t.mensageiro.mensagens.size(), 4) << "another key shows nothing";
}

// The menu bar from the keyboard, with no entry given an access key: Alt
// alone takes the keyboard to the bar, the arrows go along it and open a
// menu, Escape gives the keys back to where they were.
TEST(TecladoNoTabuleiro, AltSozinhoLevaABarraDeMenus)
{
    prepararAplicacao();
    JanelaDeTeclado w(temas[0]);
    ASSERT_TRUE(w.ok);
    Form1& j = w.j();
    for (QAction* a : {j.rk_lt->menuAction(), j.mnconfig->menuAction(), j.mn_sobre}) {
        EXPECT_FALSE(a->text().contains(u'&')) << "no access key";
        EXPECT_TRUE(a->shortcut().isEmpty()) << "no shortcut";
    }
    QWidget* antes = w.foco();
    QTest::keyPress(antes, Qt::Key_Alt);
    QTest::keyRelease(antes, Qt::Key_Alt, Qt::AltModifier);
    ASSERT_EQ(j.menuBar()->activeAction(), j.rk_lt->menuAction()) << "Alt alone must take the keyboard to the bar";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(j.menuBar()->activeAction(), j.mnconfig->menuAction());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(esperarAte([&] { return j.mnconfig->isVisible(); })) << "Down opens the menu";
    QTest::keyClick(j.mnconfig, Qt::Key_Escape);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(esperarAte([&] { return !j.mnconfig->isVisible() && j.menuBar()->activeAction() == nullptr; }));
    EXPECT_EQ(w.foco(), antes) << "the keys go back to where they were";
}

// The surface around a box: the box itself, and the ring's place.
struct Vista {
    QImage caixa;
    QImage anel;
};
Vista vistaDe(Form1& j, CaixaCor* caixa)
{
    const QImage* superficie = superficiePintada(&j);
    const QRect naJanela(caixa->mapTo(&j, QPoint(0, 0)), caixa->size());
    const QRect anel = MarcaDeFoco::anelEm(naJanela)
                       & QRect(QPoint(), superficie->size() / superficie->devicePixelRatio());
    return {superficie->copy(naJanela), superficie->copy(anel)};
}

int pixelsDe(const QImage& imagem, QRgb cor)
{
    int n = 0;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x)
            n += (imagem.pixel(x, y) & 0xFFFFFF) == (cor & 0xFFFFFF);
    return n;
}

// How many pixels around the box are not `fundo`.
int foraDaCaixa(const Vista& v, QRgb fundo)
{
    const QRect caixa((v.anel.width() - v.caixa.width()) / 2, (v.anel.height() - v.caixa.height()) / 2, v.caixa.width(),
                      v.caixa.height());
    int n = 0;
    for (int y = 0; y < v.anel.height(); ++y)
        for (int x = 0; x < v.anel.width(); ++x)
            n += !caixa.contains(x, y) && (v.anel.pixel(x, y) & 0xFFFFFF) != (fundo & 0xFFFFFF);
    return n;
}

// A mouse player never sees the mark; once a key is used it stands around
// the box (the box drawn as before), in black and white checks, whatever
// the theme; it follows the focus and leaves with it.
TEST(TecladoNoTabuleiro, AMarcaDoFocoSoComOTecladoEmXadrezForaDaCaixa)
{
    prepararAplicacao();
    for (const Tema& tema : temas) {
        SCOPED_TRACE(tema.nome);
        JanelaDeTeclado w(tema);
        ASSERT_TRUE(w.ok);
        Form1& j = w.j();
        ASSERT_NE(superficiePintada(&j), nullptr);
        const QRgb fundo = qcor(tema.cores[4]).rgb() & 0xFFFFFF;
        // Row 2, whose rings stand wholly on the window's background.
        CaixaCor* primeira = j.Picture1[1];
        CaixaCor* segunda = j.Picture2[1];
        ASSERT_TRUE(esperarAte([&] { return (vistaDe(j, primeira).anel.pixel(0, 0) & 0xFFFFFF) == fundo; }))
            << "the window was not painted in its theme";
        // The mouse marks while the board has the focus: still no mark of it.
        QTest::mouseClick(primeira, Qt::LeftButton);
        QTest::mouseClick(segunda, Qt::MiddleButton);
        QApplication::processEvents();
        EXPECT_EQ(w.foco(), j.Picture1[0]);
        const Vista antes1 = vistaDe(j, primeira);
        const Vista antes2 = vistaDe(j, segunda);
        EXPECT_EQ(foraDaCaixa(antes2, fundo), 0)
            << "no mark of the focus before a key is used: only background around the box";
        // Around the box that has the focus (its top stands under the menu bar, which has no pure white):
        // not one white check either.
        if (fundo != 0xFFFFFF) {
            const Vista focada = vistaDe(j, j.Picture1[0]);
            EXPECT_EQ(pixelsDe(focada.anel, 0xFFFFFF), pixelsDe(focada.caixa, 0xFFFFFF))
                << "a mark of the focus around the focused box before any key";
        }

        w.tecla(Qt::Key_Down);
        w.tecla(Qt::Key_Right);
        ASSERT_EQ(w.foco(), segunda);
        const auto marcada = [&] {
            const Vista v = vistaDe(j, segunda);
            return pixelsDe(v.anel, 0xFFFFFF) > 20 && pixelsDe(v.anel, 0) > 20;
        };
        ASSERT_TRUE(esperarAte(marcada)) << "the ring must be drawn once the keyboard is used";
        const Vista comFoco = vistaDe(j, segunda);
        EXPECT_TRUE(comFoco.caixa == antes2.caixa) << "the box is drawn exactly as without the focus";
        EXPECT_EQ(comFoco.caixa.pixel(comFoco.caixa.width() / 2, comFoco.caixa.height() / 2) & 0xFFFFFF,
                  qcor(tema.cores[2]).rgb() & 0xFFFFFF)
            << "the box shows its mark's colour, nothing else";
        // Around the box: one pixel of background, then only black and white.
        const QRect caixaNoAnel((comFoco.anel.width() - comFoco.caixa.width()) / 2,
                                (comFoco.anel.height() - comFoco.caixa.height()) / 2, comFoco.caixa.width(),
                                comFoco.caixa.height());
        const QRect folga = caixaNoAnel.adjusted(-1, -1, 1, 1);
        int outras = 0, diferentesDoFundo = 0, folgaSuja = 0;
        for (int y = 0; y < comFoco.anel.height(); ++y) {
            for (int x = 0; x < comFoco.anel.width(); ++x) {
                const QRgb p = comFoco.anel.pixel(x, y) & 0xFFFFFF;
                if (folga.contains(x, y)) {
                    folgaSuja += !caixaNoAnel.contains(x, y) && p != fundo;
                    continue;
                }
                outras += p != 0xFFFFFF && p != 0;
                diferentesDoFundo += p != fundo;
            }
        }
        EXPECT_EQ(outras, 0) << "the ring holds no colour but black and white";
        EXPECT_EQ(folgaSuja, 0) << "the ring keeps clear of the box";
        EXPECT_GT(diferentesDoFundo, 20) << "the ring must stand out from the background";
        EXPECT_TRUE(esperarAte([&] { return vistaDe(j, primeira).anel == antes1.anel; }))
            << "the box the focus left has no ring";

        // Tab leaves the board: its mark goes with it.
        w.tecla(Qt::Key_Tab);
        EXPECT_TRUE(esperarAte([&] { return vistaDe(j, segunda).anel == antes2.anel; }))
            << "the ring must go when the focus leaves the board";
    }
}

}  // namespace
