#pragma once

#include "board/tabuleiro.h"

#include <QObject>

#include <functional>

class CaixaCor;
class QKeyEvent;

// The board from the keyboard: one stop of the Tab order, in which the
// arrows move from box to box, and keys do what the mouse does there.
//   arrows            a box to the left, right, above, below (no wrap)
//   Home, End         column 1, column 2 of the row; with Ctrl, the first and the last box
//   Page Up, Page Down row 1, row 14 of the column
//   Space or E        the left button: "esquerdo - marcação azul"
//   D, Menu, Shift+F10 the right button (Check2 honoured): "direito - marcação amarela"
//   C                 the middle button: "centro - marcação vermelha"
//   T                 the double click on a name: "marca ou desmarca triplos"
// The letters are the first of the legend's words for each; the keys go
// through the boxes' own release, so the marking rules are the mouse's.
class TecladoTabuleiro final : public QObject {
public:
    struct Ligacoes {
        std::function<CaixaCor*(int linha, Coluna coluna)> caixa;
        std::function<void(int linha)> linhaInteira;  // what a double click on the row's name does
    };
    TecladoTabuleiro(Ligacoes ligacoes, QObject* pai);

    // Once the 14 rows exist: the boxes listen, and only box (0, 1) is a Tab stop.
    void ligar();
    int linha() const { return linha_; }
    Coluna coluna() const { return coluna_; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void mover(int linha, int coluna);
    bool tecla(CaixaCor* caixa, QKeyEvent* evento);

    Ligacoes l_;
    int linha_ = 0;
    Coluna coluna_ = Coluna::Um;
};
