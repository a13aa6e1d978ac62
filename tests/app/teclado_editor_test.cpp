// The colour editor from the keyboard and for a screen reader, opened from
// the real main window by keys alone: Tab goes down the window, Space or
// Enter on a swatch is its click, the focus ring is the board's (around the
// swatch, never on it, whatever its colour, and only once a key is used); a
// screen reader hears each swatch by its legend and its colour in words; and
// a mouse player sees the window as it was.
#include "tests/app/apoio_acessivel.h"
#include "tests/app/apoio_teclado.h"
#include "tests/app/janela_teste.h"
#include "tests/app/vista_apoio.h"

#include "app/programa.h"
#include "common/caixa_cor.h"
#include "common/marca_foco.h"
#include "theme/controlador_tema.h"
#include "theme/form5.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QColorDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegion>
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
constexpr Cor cinza = 0x00808080;

const QStringList legendas{u"Cor Colunas Secos"_s, u"Cor Colunas Pelo Menos"_s, u"Cor Colunas Contra"_s,
                           u"Cor Textos"_s, u"Cor Fundo"_s};

QWidget* foco()
{
    return QApplication::focusWidget();
}

std::string quem(const QWidget* w)
{
    if (!w)
        return "nothing";
    return std::string(w->metaObject()->className()) + " \"" + nomeAcessivel(const_cast<QWidget*>(w)).toStdString()
           + "\"";
}

QByteArray lerCoresBin(const QString& pasta)
{
    QFile arquivo(pasta + u"/cores.bin"_s);
    return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
}

class EditorPeloTeclado : public ::testing::Test {
protected:
    // The main window from a cores.bin of the five colours given, shown and active.
    void abrirJanela(const std::array<Cor, 5>& cores = {azul, amarelo, vermelho, branco, preto})
    {
        prepararAplicacao();
        gravarCores(t.pasta.path(), cores);
        ASSERT_TRUE(t.iniciar());
        ASSERT_TRUE(mostrarEEsperar(&j()));
        j().activateWindow();
        ASSERT_TRUE(esperarComOTeclado(&j()));
    }
    Form1& j() { return *t.janela; }

    // "configurações" → "cores" by the keys alone (Alt, Right, Down, Enter),
    // and `acao` run on the editor while it is shown modally; an editor that
    // `acao` leaves open is closed afterwards.
    bool noEditor(const std::function<void(Form5&)>& acao)
    {
        const auto abrir = [this] {
            QWidget* antes = foco();
            QTest::keyPress(antes, Qt::Key_Alt);
            QTest::keyRelease(antes, Qt::Key_Alt, Qt::AltModifier);
            QTest::keyClick(foco(), Qt::Key_Right);
            QTest::keyClick(foco(), Qt::Key_Down);
            ASSERT_TRUE(QTest::qWaitFor([&] { return j().mnconfig->isVisible(); }, 5000))
                << "Alt, Right, Down did not open \"configurações\"";
            QTest::keyClick(j().mnconfig, Qt::Key_Return);
        };
        return naJanelaModal<Form5>(abrir, acao);
    }

    JanelaTeste t;
};

// Tab from wherever the focus is until it stands on `alvo`.
void tabAte(QWidget* alvo)
{
    for (int n = 0; n < 10 && foco() != alvo; ++n)
        QTest::keyClick(foco(), Qt::Key_Tab);
    ASSERT_EQ(foco(), alvo) << "Tab never reached " << quem(alvo);
}

// Down the window as it reads, round to the first swatch; Shift+Tab back
// up. Going through marks nothing and saves nothing, and Escape closes the
// editor unsaved.
TEST_F(EditorPeloTeclado, OTabDesceAJanelaPelasAmostrasPelaCaixaEPelosBotoes)
{
    abrirJanela();
    const QByteArray antes = lerCoresBin(t.pasta.path());
    ASSERT_TRUE(noEditor([&](Form5& f) {
        EXPECT_EQ(foco(), f.Picture1[0]) << "the editor opens on its first swatch, not on " << quem(foco());
        const std::vector<QWidget*> ordem{f.Picture1[1], f.Picture1[2], f.Picture1[3], f.Check1,
                                          f.Picture1[4], f.Command2,    f.Command1,    f.Picture1[0]};
        for (QWidget* esperado : ordem) {
            QTest::keyClick(foco(), Qt::Key_Tab);
            EXPECT_EQ(foco(), esperado) << "Tab went to " << quem(foco()) << " instead of " << quem(esperado);
        }
        for (auto k = ordem.rbegin() + 1; k != ordem.rend(); ++k) {
            QTest::keyClick(foco(), Qt::Key_Backtab);
            EXPECT_EQ(foco(), *k) << "Shift+Tab went to " << quem(foco()) << " instead of " << quem(*k);
        }
        QTest::keyClick(foco(), Qt::Key_Backtab);
        EXPECT_EQ(foco(), f.Picture1[0]);
        EXPECT_FALSE(f.Check1->isChecked());
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(f.corAmostra(i), (std::array{azul, amarelo, vermelho, branco, preto})[i]);
        QTest::keyClick(foco(), Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible()) << "Escape on a swatch closes the editor";
    }));
    EXPECT_EQ(t.janela->tema().editorExistente(), nullptr) << "closed, not hidden";
    EXPECT_TRUE(t.mensageiro.mensagens.isEmpty());
    EXPECT_EQ(lerCoresBin(t.pasta.path()), antes);
}

// Space or Enter on a swatch is its click: the colour dialog is asked, and
// the swatch takes what it answers (nothing when it is cancelled); other
// keys, a key with Ctrl or Shift and a key held down ask nothing. Then Tab
// and Space on "Salvar" store what the keys chose, as the clicks would.
TEST_F(EditorPeloTeclado, EspacoOuEnterNumaAmostraEhOCliqueNela)
{
    abrirJanela();
    const struct {
        const char* nome;
        int amostra;
        Qt::Key tecla;
        Qt::KeyboardModifiers modificadores;
        Cor resposta;
        Cor depois;
    } casos[] = {
        {"Space", 0, Qt::Key_Space, Qt::NoModifier, 0x00112233, 0x00112233},
        {"Return", 1, Qt::Key_Return, Qt::NoModifier, 0x00445566, 0x00445566},
        {"Enter of the keypad", 2, Qt::Key_Enter, Qt::KeypadModifier, 0x00778899, 0x00778899},
        {"a cancelled dialog", 3, Qt::Key_Space, Qt::NoModifier, -1, branco},
        {"another key", 4, Qt::Key_A, Qt::NoModifier, cinza, preto},
        {"Ctrl+Space", 4, Qt::Key_Space, Qt::ControlModifier, cinza, preto},
        {"Shift+Return", 4, Qt::Key_Return, Qt::ShiftModifier, cinza, preto},
        {"the Menu key", 4, Qt::Key_Menu, Qt::NoModifier, cinza, preto},
        {"Enter on the background", 4, Qt::Key_Enter, Qt::KeypadModifier, branco, branco},
    };
    ASSERT_TRUE(noEditor([&](Form5& f) {
        for (const auto& c : casos) {
            SCOPED_TRACE(c.nome);
            tabAte(f.Picture1[c.amostra]);
            t.seletor.resposta = c.resposta;
            QTest::keyClick(foco(), c.tecla, c.modificadores);
            EXPECT_EQ(f.corAmostra(c.amostra), c.depois);
            EXPECT_EQ(foco(), f.Picture1[c.amostra]) << "the keyboard stays on the swatch";
            EXPECT_TRUE(f.isVisible());
        }
        // A key held down repeats its press: only the first one opens the dialog.
        tabAte(f.Picture1[1]);
        t.seletor.resposta = cinza;
        QKeyEvent repetida(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_s, true);
        QApplication::sendEvent(foco(), &repetida);
        EXPECT_EQ(f.corAmostra(1), 0x00445566) << "a repeated press opened the dialog";

        tabAte(f.Command1);
        QTest::keyClick(foco(), Qt::Key_Space);
        EXPECT_FALSE(f.isVisible()) << "Space on \"Salvar\" saves and hides the editor";
    }));
    EXPECT_EQ(t.mensageiro.mensagens, QStringList{u"salvo"_s});
    EXPECT_EQ(lerCoresBin(t.pasta.path()).left(20).toHex(' '),
              QByteArray("33 22 11 00 66 55 44 00 99 88 77 00 ff ff ff 00 ff ff ff 00"));
    EXPECT_EQ(j().area->palette().color(QPalette::Window), QColor(Qt::white)) << "the saved background is the window's";
}

// What a screen reader hears of the editor: the window by the menu entry
// that opens it, each swatch a button named by its legend and labelled by it,
// with its colour in words; they read in the window's order, the check box
// where it stands; the press action is the click; a new colour is announced
// once, and only when it changes.
TEST_F(EditorPeloTeclado, UmLeitorDeTelaOuveCadaAmostraPelaLegendaESuaCor)
{
    abrirJanela({azul, amarelo, vermelho, branco, 0x00402010});
    Anuncios anuncios;
    ASSERT_TRUE(noEditor([&](Form5& f) {
        QAccessibleInterface* janela = QAccessible::queryAccessibleInterface(&f);
        EXPECT_EQ(janela->text(QAccessible::Name), u"cores"_s);
        EXPECT_EQ(f.windowTitle(), u"Quinvara"_s) << "the caption stays the program's";

        QStringList lidos;
        for (int k = 0; k < janela->childCount(); ++k)
            lidos << janela->child(k)->text(QAccessible::Name);
        const QString check1 = u"Cor do texto automático. ( inverte o brilho com a cor de fundo )"_s;
        EXPECT_EQ(lidos, (QStringList{legendas[0], legendas[0], legendas[1], legendas[1], legendas[2], legendas[2],
                                      legendas[3], legendas[3], check1, legendas[4], legendas[4], u"Restaurar Padrão"_s,
                                      u"Salvar"_s}));

        const QStringList cores{u"azul: vermelho 0, verde 0, azul 255"_s, u"amarelo: vermelho 255, verde 255, azul 0"_s,
                                u"vermelho: vermelho 255, verde 0, azul 0"_s,
                                u"branco: vermelho 255, verde 255, azul 255"_s,
                                u"azul escuro: vermelho 16, verde 32, azul 64"_s};
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            QAccessibleInterface* amostra = QAccessible::queryAccessibleInterface(f.Picture1[i]);
            EXPECT_EQ(amostra->role(), QAccessible::Button);
            EXPECT_EQ(amostra->text(QAccessible::Name), legendas[i]);
            EXPECT_EQ(amostra->text(QAccessible::Description), cores[i]);
            EXPECT_TRUE(amostra->state().focusable);
            EXPECT_EQ(amostra->state().focused, i == 0);
            QList<QAccessibleInterface*> rotulos;
            for (const auto& [outra, relacao] : amostra->relations(QAccessible::Label))
                rotulos << outra;
            EXPECT_EQ(rotulos, QList{QAccessible::queryAccessibleInterface(f.Label1[i])}) << "labelled by its legend";
        }

        // Tab announces the swatch it comes to, by its legend.
        anuncios.lista.clear();
        QTest::keyClick(foco(), Qt::Key_Tab);
        EXPECT_EQ(anuncios.focos(), QStringList{legendas[1]});

        // The press action of a screen reader, on a swatch that has not the focus.
        anuncios.lista.clear();
        t.seletor.resposta = 0x00008000;
        QAccessibleActionInterface* acoes = QAccessible::queryAccessibleInterface(f.Picture1[2])->actionInterface();
        ASSERT_NE(acoes, nullptr);
        acoes->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(f.corAmostra(2), 0x00008000);
        EXPECT_EQ(anuncios.descricoesMudadas(f.Picture1[2]),
                  QStringList{u"verde escuro: vermelho 0, verde 128, azul 0"_s});
        EXPECT_TRUE(anuncios.nomesMudados(f.Picture1[2]).isEmpty()) << "the legend stays the name";
        // The same colour again, a cancel, another swatch's Space: nothing new to hear of this one.
        anuncios.lista.clear();
        acoes->doAction(QAccessibleActionInterface::pressAction());
        t.seletor.resposta = -1;
        acoes->doAction(QAccessibleActionInterface::pressAction());
        t.seletor.resposta = cinza;
        QTest::keyClick(foco(), Qt::Key_Space);
        EXPECT_TRUE(anuncios.descricoesMudadas(f.Picture1[2]).isEmpty());
        EXPECT_EQ(anuncios.descricoesMudadas(f.Picture1[1]),
                  QStringList{u"cinza: vermelho 128, verde 128, azul 128"_s});
        // Restaurar Padrão says the default colours again.
        anuncios.lista.clear();
        tabAte(f.Command2);
        QTest::keyClick(foco(), Qt::Key_Space);
        EXPECT_EQ(anuncios.descricoesMudadas(f.Picture1[2]), QStringList{cores[2]});
        EXPECT_EQ(anuncios.descricoesMudadas(f.Picture1[4]), QStringList{u"preto: vermelho 0, verde 0, azul 0"_s});
        EXPECT_TRUE(anuncios.descricoesMudadas(f.Picture1[0]).isEmpty())
            << "a swatch whose colour stays is not announced";
    }));
    EXPECT_EQ(t.mensageiro.mensagens, QStringList{u"restaurado"_s});
}

// Where the ring around a swatch stands, and what is painted there.
struct Anel {
    QRect caixa;  // the swatch, on the window's surface
    QRect fora;   // the ring's outer edge
};
Anel anelDe(const CaixaCor* amostra)
{
    const QRect caixa = areaNaJanela(amostra);
    return {caixa, MarcaDeFoco::anelEm(caixa)};
}

// The pixels of the ring's band (outside the swatch and its one pixel of
// clearance), by colour: black, white and any other.
struct Tinta {
    int pretos = 0, brancos = 0, outros = 0;
};
Tinta tintaDoAnel(const QImage& s, const Anel& a, const QRect& parte)
{
    Tinta tinta;
    const QRect folga = a.caixa.adjusted(-1, -1, 1, 1);
    for (int y = parte.top(); y <= parte.bottom(); ++y) {
        for (int x = parte.left(); x <= parte.right(); ++x) {
            if (folga.contains(x, y))
                continue;
            const QRgb p = s.pixel(x, y) & 0xFFFFFF;
            (p == 0 ? tinta.pretos : p == 0xFFFFFF ? tinta.brancos : tinta.outros)++;
        }
    }
    return tinta;
}

// The ring's four sides along the swatch, corners left out: each a band of
// checks, half of them white.
std::array<QRect, 4> ladosDoAnel(const Anel& a)
{
    const QRect& c = a.caixa;
    const int espessura = c.left() - a.fora.left() - 1;
    return {QRect(c.left(), a.fora.top(), c.width(), espessura), QRect(c.left(), c.bottom() + 2, c.width(), espessura),
            QRect(a.fora.left(), c.top(), espessura, c.height()), QRect(c.right() + 2, c.top(), espessura, c.height())};
}

// Swatches of every colour the ring is made of, and of none: the ring never
// shows before a key, not even around the swatch that has the focus and not
// after mouse clicks; once Tab is used it stands round the focused swatch on
// all four sides (over the check box that covers the text swatch's lowest
// pixel too), in black and white checks only, one pixel clear of the
// swatch, which is drawn exactly as before; it follows the focus and goes
// when the focus leaves the swatches.
TEST_F(EditorPeloTeclado, OAnelDoFocoEhODoTabuleiroEmVoltaDaAmostra)
{
    const struct {
        const char* nome;
        std::array<Cor, 5> cores;
    } temas[] = {
        {"default", {azul, amarelo, vermelho, branco, preto}},
        {"black, white and grey swatches", {preto, branco, cinza, preto, branco}},
        {"all white", {branco, branco, branco, branco, branco}},
    };
    for (const auto& tema : temas) {
        SCOPED_TRACE(tema.nome);
        t.janela.reset();
        abrirJanela(tema.cores);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(noEditor([&](Form5& f) {
            const auto pintura = [&f] {
                QApplication::processEvents();
                return copiarSuperficie(superficiePintada(&f));
            };
            ASSERT_TRUE(QTest::qWaitFor([&] { return !pintura().isNull(); }, 5000));
            const QImage inicial = pintura();
            for (int i = 0; i < 5; ++i) {
                const Tinta tinta = tintaDoAnel(inicial, anelDe(f.Picture1[i]), anelDe(f.Picture1[i]).fora);
                EXPECT_EQ(tinta.brancos + tinta.outros, 0)
                    << "swatch " << i << (i == 0 ? ", which has the focus," : "") << " has a ring before any key";
            }
            // The mouse: the dialog cancelled on a swatch (the focus stays where it was), the check
            // box ticked and cleared (it takes the focus, as Qt's controls do on a click).
            t.seletor.resposta = -1;
            QTest::mouseClick(f.Picture1[3], Qt::LeftButton);
            EXPECT_EQ(foco(), f.Picture1[0]);
            QTest::mouseClick(f.Check1, Qt::LeftButton);
            QTest::mouseClick(f.Check1, Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([&] { return pintura() == inicial; }, 5000))
                << "the mouse made a ring show, or left something else painted";
            // The ring around swatch `i`, as it must stand once the keyboard has come to it.
            const auto anelEmVolta = [&](int i, const char* depoisDe) {
                SCOPED_TRACE(depoisDe);
                const Anel a = anelDe(f.Picture1[i]);
                const auto ladosCheios = [&](const QImage& vista) {
                    for (const QRect& lado : ladosDoAnel(a)) {
                        const Tinta tinta = tintaDoAnel(vista, a, lado);
                        const int quarto = lado.width() * lado.height() / 4;
                        if (tinta.brancos <= quarto || tinta.pretos <= quarto)
                            return false;
                    }
                    return true;
                };
                EXPECT_TRUE(QTest::qWaitFor([&] { return ladosCheios(pintura()); }, 5000))
                    << "no whole ring around swatch " << i;
                const QImage vista = pintura();
                EXPECT_EQ(tintaDoAnel(vista, a, a.fora).outros, 0) << "the ring holds no colour but black and white";
                for (const QRect& lado : ladosDoAnel(a)) {
                    const Tinta tinta = tintaDoAnel(vista, a, lado);
                    const int quarto = lado.width() * lado.height() / 4;
                    EXPECT_GT(tinta.brancos, quarto)
                        << "the side of the ring at " << lado.x() << ", " << lado.y() << " is not half white checks";
                    EXPECT_GT(tinta.pretos, quarto)
                        << "the side of the ring at " << lado.x() << ", " << lado.y() << " is not half black checks";
                }
                const QRect folga = a.caixa.adjusted(-1, -1, 1, 1);
                for (const QRect& faixa : {QRect(folga.topLeft(), QSize(folga.width(), 1)),
                                           QRect(folga.bottomLeft(), QSize(folga.width(), 1))})
                    EXPECT_EQ(contarPixels(vista, faixa, Qt::black), faixa.width())
                        << "the ring keeps clear of the swatch";
                EXPECT_TRUE(vista.copy(a.caixa) == inicial.copy(a.caixa)) << "the swatch is drawn as without the ring";
                // The other swatches' rings, but for the row they may share with this one.
                for (int k = 0; k < 5; ++k) {
                    if (k == i)
                        continue;
                    for (const QRect& parte : QRegion(anelDe(f.Picture1[k]).fora).subtracted(a.fora))
                        EXPECT_TRUE(vista.copy(parte) == inicial.copy(parte)) << "swatch " << k << " still has a ring";
                }
            };
            // Space on the text swatch, with no Tab before it: the keyboard is used, the ring shows,
            // over the check box too.
            f.Picture1[3]->setFocus(Qt::OtherFocusReason);
            EXPECT_TRUE(QTest::qWaitFor([&] { return pintura() == inicial; }, 5000)) << "a ring before any key";
            QTest::keyClick(f.Picture1[3], Qt::Key_Space);
            anelEmVolta(3, "Space");
            for (int i : {1, 2, 3, 0}) {
                SCOPED_TRACE(i);
                tabAte(f.Picture1[i]);
                anelEmVolta(i, "Tab");
            }
            tabAte(f.Check1);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    const QImage vista = pintura();
                    for (const CaixaCor* amostra : f.Picture1)
                        if (vista.copy(anelDe(amostra).fora) != inicial.copy(anelDe(amostra).fora))
                            return false;
                    return true;
                },
                5000))
                << "the ring must go when the focus leaves the swatches";
        }));
    }
}

// The editor as a mouse player sees it: the same pixels whichever control
// has the focus (before the swatches took it, it opened on the check box),
// with its children stacked as they were made (the order of reading puts
// the check box before the background swatch), and with a screen reader
// walking it.
TEST_F(EditorPeloTeclado, NadaDistoMudaUmPixelParaQuemUsaOMouse)
{
    abrirJanela();
    ASSERT_TRUE(noEditor([&](Form5& f) {
        const auto pintura = [&f] {
            f.repaint();
            QApplication::processEvents();
            return copiarSuperficie(superficiePintada(&f));
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pintura().isNull(); }, 5000));
        const QImage lida = pintura();
        f.Check1->setFocus(Qt::ActiveWindowFocusReason);
        EXPECT_TRUE(pintura() == lida) << "the focus on the check box paints otherwise";
        {
            Anuncios ativo;
            percorrerArvore(QAccessible::queryAccessibleInterface(&f));
        }
        EXPECT_TRUE(pintura() == lida) << "walking the tree changed what is painted";
        for (int i = 0; i < 5; ++i) {
            f.Picture1[i]->raise();
            f.Label1[i]->raise();
        }
        for (QWidget* w :
             {static_cast<QWidget*>(f.Check1), static_cast<QWidget*>(f.Command2), static_cast<QWidget*>(f.Command1)})
            w->raise();
        EXPECT_TRUE(pintura() == lida) << "the order for reading changed what is painted";
    }));
}

// The real colour dialog from the keyboard: Space on a swatch opens it over
// the editor at the swatch's colour; a colour typed in its field and Enter
// is the swatch's, Escape leaves the swatch as it was, and the editor keeps
// the keyboard on the swatch either way (its window active again is the
// window manager's doing, which the test does in its place).
TEST(EditorComODialogoDoSistema, OTecladoEscolheNoDialogoEVoltaParaAAmostra)
{
    prepararAplicacao();
    RegistroCores registro;
    registro.cores = {azul, amarelo, vermelho, branco, preto};
    SeletorCorQt seletor;
    // On the heap: a key that reached the editor instead of the dialog would close it, and its
    // deferred deletion would then free it.
    const QPointer<Form5> editor = new Form5(registro, seletor, nullptr);
    Form5& f = *editor;
    ASSERT_TRUE(mostrarEEsperar(&f));
    f.activateWindow();
    ASSERT_TRUE(esperarComOTeclado(&f));
    tabAte(f.Picture1[2]);

    const struct {
        const char* nome;
        QString digitado;  // empty: Escape
        Cor depois;
    } casos[] = {
        {"a colour typed and Enter", u"#123456"_s, 0x00563412},
        {"Escape", QString(), 0x00563412},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // What the window manager does as the dialog goes: the editor is active again.
        f.activateWindow();
        ASSERT_TRUE(esperarComOTeclado(&f));
        ASSERT_EQ(foco(), f.Picture1[2]) << "the keyboard is on " << quem(foco()) << " after the dialog";
        QWidget* dono = nullptr;
        QColor inicial;
        int campos = 0;
        const QPointer<QTimer> espera = quandoModalAbrir([&](QWidget* modal) {
            auto* dialogo = qobject_cast<QColorDialog*>(modal);
            if (!dialogo || !esperarComOTeclado(dialogo)) {
                modal->close();
                return;
            }
            dono = dialogo->parentWidget();
            inicial = dialogo->currentColor();
            if (c.digitado.isEmpty()) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                return;
            }
            // The HTML field: the one text field that is no spin box's.
            for (QLineEdit* campo : dialogo->findChildren<QLineEdit*>()) {
                if (qobject_cast<QAbstractSpinBox*>(campo->parentWidget()))
                    continue;
                ++campos;
                campo->setFocus(Qt::TabFocusReason);
                campo->selectAll();
                QTest::keyClicks(campo, c.digitado);
                QTest::keyClick(campo, Qt::Key_Return);
                break;
            }
            if (dialogo->isVisible())
                dialogo->close();
        });
        const Cor antes = f.corAmostra(2);
        QTest::keyClick(foco(), Qt::Key_Space);
        delete espera.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(editor && f.isVisible()) << "a key meant for the dialog closed the editor";
        EXPECT_EQ(dono, &f) << "the dialog is the editor's";
        EXPECT_EQ(inicial, qcor(antes)) << "it starts at the swatch's colour";
        if (!c.digitado.isEmpty()) {
            EXPECT_EQ(campos, 1) << "no HTML field to type in";
        }
        EXPECT_EQ(f.corAmostra(2), c.depois);
        EXPECT_EQ(f.focusWidget(), f.Picture1[2]) << "the editor's keyboard is on " << quem(f.focusWidget());
    }
    delete editor.data();
}

}  // namespace
