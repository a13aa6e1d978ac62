// The program's start-up as app/main.cpp runs it (the same services, Form1,
// carregar(), show), leaving at the first expose of the main window.
//
//   partida_quinvara BASE PASTA   (BASE: "http://127.0.0.1:PORT"; PASTA holds cores.bin)
#include "app/form1.h"
#include "app/programa.h"
#include "bench/partida/saida_no_expose.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    QApplication aplicacao(argc, argv);
    prepararAplicacao();
    ServicosDoPrograma programa;
    Servicos servicos = programa.servicos();
    servicos.enderecoServidor = QString::fromLocal8Bit(argv[1]);
    servicos.pastaExecutavel = QString::fromLocal8Bit(argv[2]);

    Form1 janela(servicos);
    if (!janela.carregar())
        return 1;
    janela.show();
    new SaidaNoExpose(janela.windowHandle());
    return QApplication::exec();
}
