#pragma once

#include "board/tabuleiro.h"
#include "theme/tema.h"

#include <QList>

#include <array>

class QWidget;
class QAbstractItemView;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QCheckBox;
class QLabel;

// The controls of the main window that take the theme's colours.
struct ControlesTema {
    QWidget* form1 = nullptr;  // its background (the central area under the menu bar)
    QAbstractItemView* list1 = nullptr;
    QComboBox* combo1 = nullptr;
    QComboBox* combo2 = nullptr;
    QGroupBox* frame1 = nullptr;
    QGroupBox* frame2 = nullptr;
    QLineEdit* text2 = nullptr;
    QCheckBox* check1 = nullptr;
    QCheckBox* check2 = nullptr;
    QList<QLabel*> rotulos;  // Label4, Label9, Label10, Label11: text colour only
    // The four labels of each board row; null until the row exists.
    std::array<QLabel*, linhasTabuleiro> label1{}, label2{}, label3{}, label6{};
};

// Window part: background and text colours of every control above but the rows.
void aplicarTemaJanela(const ControlesTema& controles, const Tema& tema);
// Row part: transparency and text colour of the four labels of each existing row.
void aplicarTemaLinhas(const ControlesTema& controles, const Tema& tema);

// Helpers shared with the window's own construction.
void definirCorTexto(QWidget* controle, Cor cor);
void definirCorFundo(QWidget* controle, Cor cor);
// Keeps the square of a check box white with a dark tick on any background.
void manterQuadradoDaMarca(QCheckBox* caixa);
