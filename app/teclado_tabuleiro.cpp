/*
 * Keeps one current box, linha_ and coluna_, and turns the key presses of the boxes into moves or
 * marks. ligar() puts this object as event filter on the boxes; eventFilter() then hands a press
 * to tecla(), which either calls mover() to change the current box or acts through acionar() and
 * the linhaInteira callback. A box is looked up through the caixa callback whenever it is needed,
 * so ligar() has to wait until that callback can return them.
 */
#include "app/teclado_tabuleiro.h"

#include "common/caixa_cor.h"
#include "common/marca_foco.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

#include <algorithm>
#include <array>

namespace {

// Turns a column index from 0 to 2 into its Coluna. tecla() goes the other way with a cast, so
// this order must match the enum's values.
constexpr std::array colunas{Coluna::Um, Coluna::X, Coluna::Dois};

}  // namespace

TecladoTabuleiro::TecladoTabuleiro(Ligacoes ligacoes, QObject* pai) : QObject(pai), l_(std::move(ligacoes)) {}

void TecladoTabuleiro::ligar()
{
    for (int linha = 0; linha < linhasTabuleiro; ++linha) {
        for (Coluna coluna : colunas) {
            CaixaCor* c = l_.caixa(linha, coluna);
            // Never by the mouse: a click marks, and leaves the focus where it was.
            c->setFocusPolicy(linha == linha_ && coluna == coluna_ ? Qt::TabFocus : Qt::NoFocus);
            c->installEventFilter(this);
        }
    }
}

// Out-of-range targets are clamped, which is how the edges stop a move: Down on row 13 asks for
// 14, gets 13, finds the same box and leaves the focus alone.
void TecladoTabuleiro::mover(int linha, int coluna)
{
    linha = std::clamp(linha, 0, linhasTabuleiro - 1);
    coluna = std::clamp(coluna, 0, 2);
    CaixaCor* antes = l_.caixa(linha_, coluna_);
    CaixaCor* depois = l_.caixa(linha, colunas[static_cast<std::size_t>(coluna)]);
    // Stored before the focus moves, so whatever runs on the focus change already reads the new
    // position.
    linha_ = linha;
    coluna_ = colunas[static_cast<std::size_t>(coluna)];
    if (depois == antes)
        return;
    // The new box becomes a Tab stop before the old one ceases to be one, so the board is never
    // without a stop.
    depois->setFocusPolicy(Qt::TabFocus);
    depois->setFocus(Qt::OtherFocusReason);
    antes->setFocusPolicy(Qt::NoFocus);
}

bool TecladoTabuleiro::tecla(CaixaCor* caixa, QKeyEvent* evento)
{
    // Without the keypad flag, the keypad's arrows compare equal to the plain ones.
    const Qt::KeyboardModifiers modificadores = evento->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = modificadores == Qt::ControlModifier;
    // Shift is let through, so a capital E marks like a small one.
    const bool simples = (modificadores & ~Qt::ShiftModifier) == Qt::NoModifier;
    const int coluna = static_cast<int>(coluna_);
    if (simples) {
        switch (evento->key()) {
        case Qt::Key_Left:
            mover(linha_, coluna - 1);
            return true;
        case Qt::Key_Right:
            mover(linha_, coluna + 1);
            return true;
        case Qt::Key_Up:
            mover(linha_ - 1, coluna);
            return true;
        case Qt::Key_Down:
            mover(linha_ + 1, coluna);
            return true;
        case Qt::Key_Home:
            mover(linha_, 0);
            return true;
        case Qt::Key_End:
            mover(linha_, 2);
            return true;
        case Qt::Key_PageUp:
            mover(0, coluna);
            return true;
        case Qt::Key_PageDown:
            mover(linhasTabuleiro - 1, coluna);
            return true;
        default:
            break;
        }
    }
    if (ctrl && (evento->key() == Qt::Key_Home || evento->key() == Qt::Key_End)) {
        evento->key() == Qt::Key_Home ? mover(0, 0) : mover(linhasTabuleiro - 1, 2);
        return true;
    }
    int botao = 0;
    bool linhaInteira = false;
    if (simples) {
        switch (evento->key()) {
        case Qt::Key_Space:
        case Qt::Key_E:
            botao = 1;
            break;
        case Qt::Key_D:
        case Qt::Key_Menu:
            botao = 2;
            break;
        case Qt::Key_C:
            botao = 4;
            break;
        case Qt::Key_T:
            linhaInteira = true;
            break;
        default:
            break;
        }
    }
    if (modificadores == Qt::ShiftModifier && evento->key() == Qt::Key_F10)
        botao = 2;
    // False lets the box handle the key itself. Moves have returned already, so a held arrow keeps
    // moving.
    if (!botao && !linhaInteira)
        return false;
    // A key held down marks once, as one press of a button does.
    if (evento->isAutoRepeat())
        return true;
    if (linhaInteira)
        l_.linhaInteira(linha_);
    else
        caixa->acionar(botao);
    return true;
}

bool TecladoTabuleiro::eventFilter(QObject* objeto, QEvent* evento)
{
    // Only the boxes are watched; a box being destroyed is one no longer, so it is not cast before a key.
    if (evento->type() == QEvent::KeyPress) {
        auto* caixa = static_cast<CaixaCor*>(objeto);
        if (!tecla(caixa, static_cast<QKeyEvent*>(evento)))
            return false;
        // From here on the window shows where the keyboard is, as its other controls do.
        caixa->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        // Looked up again because tecla() may have moved: caixa is where the key arrived, atual
        // where it left the keyboard.
        CaixaCor* atual = l_.caixa(linha_, coluna_);
        if (QWidget* pai = atual->parentWidget())
            pai->update(MarcaDeFoco::anelEm(atual->geometry()));
        return true;
    }
    // The Menu key's context menu is the right button's release, handled with the key.
    if (evento->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent*>(evento)->reason() == QContextMenuEvent::Keyboard)
        return true;
    return false;
}
