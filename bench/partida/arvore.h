#pragma once

// A text description of a main window's widget tree (kinds, order, geometry,
// texts, fonts, palettes, the settings the start-up gives each control), and
// a bare Qt program's way back from it: the start-up benchmark's baseline
// builds exactly the tree that the program showed, without the program.

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QMainWindow;
class QWidget;

namespace arvore {

// The colour of a colour box, or nothing when the widget is not one.
using CorDaCaixa = std::function<std::optional<QColor>(const QWidget*)>;
// A new colour box of the given colour, as a child of pai.
using NovaCaixa = std::function<QWidget*(QWidget* pai, QColor cor)>;

// One line for the application (font, font substitutions), then one line a
// widget in depth-first order. Windows of their own (dialogs, pop-ups) are
// left out; composite controls are described by their settings, not by the
// widgets Qt builds inside them.
QString descrever(const QMainWindow& janela, const CorDaCaixa& corDaCaixa);

// Sets the application font and substitutions and fills janela from a
// description; false (with the reason) when a line cannot be read.
bool construir(const QString& descricao, QMainWindow& janela, const NovaCaixa& novaCaixa, QString* erro);

}  // namespace arvore
