// The baseline: a bare Qt program that shows one empty main window. With
// "--texto" the window holds one label, so that the font set-up that any text
// needs is paid as well (an informative second baseline).
#include "bench/partida/saida_no_expose.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <cstring>

int main(int argc, char** argv)
{
    QApplication aplicacao(argc, argv);
    QMainWindow janela;
    if (argc > 1 && std::strcmp(argv[1], "--texto") == 0)
        janela.setCentralWidget(new QLabel(QStringLiteral("Quinvara"), &janela));
    janela.show();
    new SaidaNoExpose(janela.windowHandle());
    return QApplication::exec();
}
