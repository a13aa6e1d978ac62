#include "app/form1.h"
#include "app/programa.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication aplicacao(argc, argv);
    prepararAplicacao();
    ServicosDoPrograma servicos;
    Form1 janela(servicos.servicos());
    if (!janela.carregar())
        return 1;
    janela.show();
    return QApplication::exec();
}
