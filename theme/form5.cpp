#include "theme/form5.h"

#include "common/caixa_cor.h"
#include "theme/anel_das_amostras.h"
#include "theme/aplicar_tema.h"
#include "theme/nome_cor.h"
#include "theme/seletor_cor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>
#include <QLabel>
#include <QPushButton>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

struct Posicao {
    int esquerda, topo, largura, altura;
};

constexpr Posicao posicaoAmostra[indiceCor::quantidade] = {
    {120, 240, 375, 375}, {120, 720, 375, 375}, {120, 1200, 375, 375}, {120, 1680, 375, 375}, {120, 2880, 375, 375}};
constexpr Posicao posicaoRotulo[indiceCor::quantidade] = {{720, 360, 1455, 255},
                                                          {720, 840, 2175, 255},
                                                          {720, 1320, 1695, 255},
                                                          {720, 1800, 1695, 255},
                                                          {720, 3000, 1695, 255}};
constexpr Posicao posicaoCheck1{120, 2040, 6255, 495};
constexpr Posicao posicaoCommand2{120, 4080, 1695, 375};
constexpr Posicao posicaoCommand1{5760, 4080, 1215, 375};
constexpr int larguraCliente = 7170;
constexpr int alturaCliente = 4740;

constexpr Cor corPreta = 0x00000000;

}  // namespace

Form5::Form5(const RegistroCores& registro, SeletorCor& seletor, QWidget* parent) : QDialog(parent), seletor_(seletor)
{
    setWindowTitle(u"Quinvara"_s);
    // Every window's caption is the program's: a screen reader is told which window this is.
    setAccessibleName(u"cores"_s);
    definirCorFundo(this, corPreta);

    const double twipsPorPixel = 1440.0 / logicalDpiY();
    const auto px = [twipsPorPixel](int twips) { return qRound(twips / twipsPorPixel); };
    const auto colocar = [&px](QWidget* controle, const Posicao& p) {
        controle->setGeometry(px(p.esquerda), px(p.topo), px(p.largura), px(p.altura));
    };
    resize(px(larguraCliente), px(alturaCliente));

    const QString legendas[indiceCor::quantidade] = {u"Cor Colunas Secos"_s, u"Cor Colunas Pelo Menos"_s,
                                                     u"Cor Colunas Contra"_s, u"Cor Textos"_s, u"Cor Fundo"_s};
    for (std::size_t i = 0; i < indiceCor::quantidade; ++i) {
        Picture1[i] = new CaixaCor(this);
        colocar(Picture1[i], posicaoAmostra[i]);
        const int indice = static_cast<int>(i);
        definirAmostra(indice, registro.cores[i]);
        connect(Picture1[i], &CaixaCor::clicado, this, [this, indice] {
            const Cor escolhida = seletor_.escolherCor(this, false, corAmostra(indice));
            if (escolhida != -1)
                definirAmostra(indice, escolhida);
        });

        Label1[i] = new QLabel(legendas[i], this);
        Label1[i]->setTextFormat(Qt::PlainText);
        colocar(Label1[i], posicaoRotulo[i]);
        Label1[i]->setAutoFillBackground(false);
        definirCorTexto(Label1[i], corBranca);
        // A screen reader names the swatch by its legend, which it is told labels it; with no "&"
        // in its text the legend takes no key.
        Label1[i]->setBuddy(Picture1[i]);
    }

    Check1 = new QCheckBox(u"Cor do texto automático. ( inverte o brilho com a cor de fundo )"_s, this);
    colocar(Check1, posicaoCheck1);
    definirCorFundo(Check1, corPreta);
    definirCorTexto(Check1, corBranca);
    manterQuadradoDaMarca(Check1);
    definirCheck1(std::abs(registro.textoAutomatico));

    Command2 = new QPushButton(u"Restaurar Padrão"_s, this);
    colocar(Command2, posicaoCommand2);
    Command1 = new QPushButton(u"Salvar"_s, this);
    colocar(Command1, posicaoCommand1);
    // Only a click saves or restores: a dialog's push buttons would otherwise
    // take Enter, and "Restaurar Padrão" would overwrite the stored theme.
    for (QPushButton* botao : {Command1, Command2}) {
        botao->setAutoDefault(false);
        botao->setDefault(false);
    }

    connect(Command1, &QPushButton::clicked, this, [this] {
        if (aoSalvar)
            aoSalvar();
    });
    connect(Command2, &QPushButton::clicked, this, [this] {
        if (aoRestaurar)
            aoRestaurar();
    });

    for (CaixaCor* amostra : Picture1) {
        // Never by the mouse: a click opens the dialog and leaves the focus where it was.
        amostra->setFocusPolicy(Qt::TabFocus);
        amostra->installEventFilter(this);
    }
    new AnelDasAmostras(this, {Picture1.begin(), Picture1.end()});
    ordenarParaOTeclado();
}

// Top to bottom as the window reads, the check box between the text swatch
// and the background's, "Restaurar Padrão" at the left of "Salvar". A screen
// reader reads the children in their stacking order, so the check box goes
// before the background swatch too: the two are far apart, and nothing is
// drawn otherwise.
void Form5::ordenarParaOTeclado()
{
    const QList<QWidget*> ordem{Picture1[0], Picture1[1], Picture1[2], Picture1[3],
                                Check1,      Picture1[4], Command2,    Command1};
    for (qsizetype k = 1; k < ordem.size(); ++k)
        setTabOrder(ordem[k - 1], ordem[k]);
    Check1->stackUnder(Picture1[4]);
}

bool Form5::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::KeyPress)
        if (auto* amostra = qobject_cast<CaixaCor*>(objeto))
            return teclaNaAmostra(amostra, static_cast<QKeyEvent*>(evento));
    return false;
}

// Space or Enter: the swatch's click, through the very signal the mouse's release raises.
bool Form5::teclaNaAmostra(CaixaCor* amostra, QKeyEvent* evento)
{
    const bool semModificador = (evento->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int tecla = evento->key();
    if (!semModificador || (tecla != Qt::Key_Space && tecla != Qt::Key_Return && tecla != Qt::Key_Enter))
        return false;
    // A key held down opens the dialog once, as one click does.
    if (!evento->isAutoRepeat()) {
        setAttribute(Qt::WA_KeyboardFocusChange);
        amostra->acionar(1);
    }
    return true;
}

Cor Form5::corAmostra(int indice) const
{
    return Picture1[static_cast<std::size_t>(indice)]->cor();
}

void Form5::definirAmostra(int indice, Cor cor)
{
    CaixaCor* amostra = Picture1[static_cast<std::size_t>(indice)];
    amostra->definirCor(cor);
    // Told again only when the words change: that change is what a screen reader announces.
    const QString palavras = descreverCor(cor);
    if (amostra->accessibleDescription() != palavras)
        amostra->setAccessibleDescription(palavras);
}

int Form5::valorCheck1() const
{
    return Check1->isChecked() ? 1 : 0;
}

void Form5::definirCheck1(int valor)
{
    Check1->setChecked(valor != 0);
}

void Form5::closeEvent(QCloseEvent* evento)
{
    QDialog::closeEvent(evento);
    // Not WA_DeleteOnClose: exec() would then delete the editor after every
    // showing, even when a button only hid it.
    if (evento->isAccepted())
        deleteLater();
}

void Form5::keyPressEvent(QKeyEvent* evento)
{
    // Escape would otherwise hide the editor with unsaved swatches that a
    // later quiet save would write; it closes it like the close control.
    if (evento->key() == Qt::Key_Escape && evento->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QDialog::keyPressEvent(evento);
}

void Form5::showEvent(QShowEvent* evento)
{
    QDialog::showEvent(evento);
    // QDialog centres itself over its owner at every showing that it did not
    // place before, and the second time it counts the frame once more: shown
    // again, the editor stands where the player last saw it.
    setAttribute(Qt::WA_Moved, true);
}

void Form5::hideEvent(QHideEvent* evento)
{
    QDialog::hideEvent(evento);
    // Hidden by its buttons (right after their message box): the window
    // manager would leave no window active, so the keys go back to the owner.
    if (!evento->spontaneous() && parentWidget() && parentWidget()->isVisible())
        parentWidget()->activateWindow();
}
