// The reference line: a bare Qt program that shows one empty main window, up
// to its first frame.
//
//   partida_vazia [--marca FD]
#include "bench/partida/primeiro_quadro.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication aplicacao(argc, argv);
    QMainWindow janela;
    janela.show();
    new PrimeiroQuadro(janela.windowHandle(), descritorDeMarca(argc, argv));
    return QApplication::exec();
}
