#include "common/mensageiro_qt.h"

#include "tests/common/impressao_qt.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// What the player saw in a message box, read while it was open.
struct Vista {
    QString titulo;
    QString texto;
    QMessageBox::Icon icone = QMessageBox::NoIcon;
    bool imagemVazia = true;
    QStringList botoes;
    QString padrao;  // the default button's text
    QWidget* dono = nullptr;
    bool modal = false;
    bool fechouComAAcao = false;
    Qt::WindowFlags bandeiras;
};

// The title bar the box asks the window manager for: a close button only.
void esperarSoFechar(const Vista& v)
{
    EXPECT_TRUE(v.bandeiras.testFlag(Qt::CustomizeWindowHint)) << "the window manager's own buttons are asked for";
    EXPECT_TRUE(v.bandeiras.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(v.bandeiras.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(v.bandeiras.testFlag(Qt::WindowMinimizeButtonHint)) << "the box offers minimise";
    EXPECT_FALSE(v.bandeiras.testFlag(Qt::WindowMaximizeButtonHint)) << "the box offers maximise";
}

// How the player closes the box.
using Acao = std::function<void(QMessageBox*)>;

void tecla(QMessageBox* caixa, Qt::Key k)
{
    // The key goes where the keyboard focus is, as it would for the player.
    QWidget* alvo = caixa->focusWidget() ? caixa->focusWidget() : caixa;
    QTest::keyClick(alvo, k);
}

Acao teclar(Qt::Key k)
{
    return [k](QMessageBox* caixa) { tecla(caixa, k); };
}

Acao clicarNoBotao(const QString& texto)
{
    return [texto](QMessageBox* caixa) {
        for (QAbstractButton* b : caixa->buttons()) {
            if (b->text() == texto)
                QTest::mouseClick(b, Qt::LeftButton);
        }
    };
}

// Reads the next message box that opens and closes it with `acao`; a box the
// action leaves open is closed anyway, so that no test hangs on it.
std::shared_ptr<std::optional<Vista>> quandoACaixaAbrir(Acao acao)
{
    auto vista = std::make_shared<std::optional<Vista>>();
    auto* relogio = new QTimer(qApp);
    relogio->setInterval(5);
    QObject::connect(relogio, &QTimer::timeout, relogio, [relogio, vista, acao] {
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caixa || !caixa->isVisible())
            return;
        relogio->stop();
        relogio->deleteLater();
        Vista v;
        v.titulo = caixa->windowTitle();
        v.texto = caixa->text();
        v.icone = caixa->icon();
        v.imagemVazia = caixa->iconPixmap().isNull();
        for (QAbstractButton* b : caixa->buttons())
            v.botoes << b->text();
        v.botoes.sort();  // the platform orders them
        if (caixa->defaultButton())
            v.padrao = caixa->defaultButton()->text();
        v.dono = caixa->parentWidget();
        v.modal = caixa->isModal();
        v.bandeiras = caixa->windowFlags();
        acao(caixa);
        v.fechouComAAcao = !caixa->isVisible();
        *vista = v;
        if (caixa->isVisible())
            caixa->done(QDialog::Rejected);
    });
    relogio->start();
    return vista;
}

TEST(MensageiroQt, CaixaDeAvisoTemSoOKSemIconeComOTituloDoPrograma)
{
    struct Caso {
        const char* nome;
        Acao acao;
    };
    const Caso casos[] = {
        {"Enter", teclar(Qt::Key_Return)},
        {"Enter do teclado numerico", teclar(Qt::Key_Enter)},
        {"Esc", teclar(Qt::Key_Escape)},
        {"clique no OK", clicarNoBotao(u"OK"_s)},
    };
    const QString texto = u"falha ao conectar\r\nsegunda linha"_s;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        MensageiroQt mensageiro;
        const auto vista = quandoACaixaAbrir(c.acao);
        mensageiro.informar(texto);
        ASSERT_TRUE(vista->has_value()) << "no message box was shown";
        const Vista& v = **vista;
        EXPECT_EQ(v.titulo, u"Quinvara"_s);
        EXPECT_EQ(v.texto, texto);
        EXPECT_EQ(v.icone, QMessageBox::NoIcon) << "the box shows an icon";
        EXPECT_TRUE(v.imagemVazia) << "the box shows an icon";
        EXPECT_EQ(v.botoes, QStringList{u"OK"_s});
        EXPECT_TRUE(v.modal);
        esperarSoFechar(v);
        EXPECT_TRUE(v.fechouComAAcao) << c.nome << " does not close the box";
    }
}

TEST(MensageiroQt, PerguntaTemSimPadraoENaoEAsTeclasRespondem)
{
    struct Caso {
        const char* nome;
        Acao acao;
        bool resposta;
    };
    const Caso casos[] = {
        {"Enter responde o botao padrao", teclar(Qt::Key_Return), true},
        {"Enter do teclado numerico", teclar(Qt::Key_Enter), true},
        {"Esc responde Nao", teclar(Qt::Key_Escape), false},
        {"clique em Sim", clicarNoBotao(u"Sim"_s), true},
        {"clique em Nao", clicarNoBotao(u"Não"_s), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        MensageiroQt mensageiro;
        const auto vista = quandoACaixaAbrir(c.acao);
        const bool resposta = mensageiro.perguntar(u"deseja fechar?"_s);
        ASSERT_TRUE(vista->has_value()) << "no message box was shown";
        const Vista& v = **vista;
        EXPECT_EQ(v.titulo, u"Quinvara"_s);
        EXPECT_EQ(v.texto, u"deseja fechar?"_s);
        EXPECT_EQ(v.icone, QMessageBox::NoIcon) << "the question shows an icon";
        EXPECT_TRUE(v.imagemVazia) << "the question shows an icon";
        EXPECT_EQ(v.botoes, (QStringList{u"Não"_s, u"Sim"_s}));
        EXPECT_EQ(v.padrao, u"Sim"_s) << "the default answer is not Sim";
        EXPECT_TRUE(v.modal);
        esperarSoFechar(v);
        EXPECT_TRUE(v.fechouComAAcao) << c.nome << " does not close the question";
        EXPECT_EQ(resposta, c.resposta);
    }
}

// Modal to the window in front; with none (the start-up, before the main
// window is shown) the box stands alone.
TEST(MensageiroQt, DonoEAJanelaDaFrenteOuNenhuma)
{
    MensageiroQt mensageiro;
    const auto dono = [&mensageiro](bool pergunta) {
        const auto vista = quandoACaixaAbrir(teclar(Qt::Key_Escape));
        if (pergunta)
            mensageiro.perguntar(u"deseja fechar?"_s);
        else
            mensageiro.informar(u"sem dados"_s);
        return vista->has_value() ? std::optional<QWidget*>((*vista)->dono) : std::nullopt;
    };

    QWidget escondida;  // as the main window during start-up
    EXPECT_EQ(dono(false), nullptr) << "a box at start-up has an owner";
    EXPECT_EQ(dono(true), nullptr);

    QWidget principal;
    principal.resize(300, 200);
    principal.show();
    for (bool pergunta : {false, true}) {
        SCOPED_TRACE(pergunta);
        principal.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&principal));
        EXPECT_EQ(dono(pergunta), &principal) << "the box is not owned by the active window";
    }

    // From inside a modal window of the program (the colour editor, the list window).
    QDialog modalAberto(&principal);
    std::optional<QWidget*> donoDentro;
    std::optional<QWidget*> donoPerguntaDentro;
    QTimer::singleShot(0, &modalAberto, [&] {
        donoDentro = dono(false);
        donoPerguntaDentro = dono(true);
        modalAberto.reject();
    });
    modalAberto.exec();
    EXPECT_EQ(donoDentro, &modalAberto) << "the box is not owned by the open modal window";
    EXPECT_EQ(donoPerguntaDentro, &modalAberto);
}

// "falha ao conectar" then "sem resultados": when the first box closes no
// window is active yet, and the second must still belong to the main window.
TEST(MensageiroQt, SegundaCaixaSeguidaTambemTemODonoPrincipal)
{
    MensageiroQt mensageiro;
    QMainWindow principal;
    principal.resize(300, 200);
    principal.show();
    principal.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&principal));

    const auto primeira = quandoACaixaAbrir(teclar(Qt::Key_Escape));
    mensageiro.informar(u"falha ao conectar"_s);
    ASSERT_TRUE(primeira->has_value());
    EXPECT_EQ((*primeira)->dono, &principal);

    const auto segunda = quandoACaixaAbrir(teclar(Qt::Key_Escape));
    mensageiro.informar(u"sem resultados"_s);
    ASSERT_TRUE(segunda->has_value());
    EXPECT_EQ((*segunda)->dono, &principal) << "the second box in a row stands without the main window";
}

}  // namespace
