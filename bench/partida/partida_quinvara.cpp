// The program's start-up as app/main.cpp runs it (the same services, Form1,
// carregar(), show), leaving at the first expose of the main window.
//
//   partida_quinvara BASE PASTA   (BASE: "http://127.0.0.1:PORT"; PASTA holds cores.bin)
#include "app/form1.h"
#include "app/instancia_unica.h"
#include "bench/partida/saida_no_expose.h"
#include "common/fontes.h"
#include "common/mensageiro_qt.h"
#include "net/enviar_requisicao.h"
#include "net/hora.h"
#include "net/instalacao.h"
#include "theme/seletor_cor.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    QApplication aplicacao(argc, argv);
    registrarSubstitutosDeFonte();
    QApplication::setFont(fonteSans(8));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quinvara.png")));

    MensageiroQt mensageiro;
    TransporteCurl transporte(mensageiro);
    RelogioSistema relogio;
    SeletorCorQt seletor;
    InstanciaPorTrava instancia;

    Servicos servicos;
    servicos.mensageiro = &mensageiro;
    servicos.transporte = &transporte;
    servicos.relogio = &relogio;
    servicos.seletorCor = &seletor;
    servicos.instancia = &instancia;
    servicos.enderecoServidor = QString::fromLocal8Bit(argv[1]);
    servicos.pastaExecutavel = QString::fromLocal8Bit(argv[2]);
    servicos.idMaquina = lerIdMaquina();
    servicos.separadorDecimal = separadorDecimalDoSistema();
    servicos.encerrar = [](int codigo) { std::_Exit(codigo); };

    Form1 janela(servicos);
    if (!janela.carregar())
        return 1;
    janela.show();
    new SaidaNoExpose(janela.windowHandle());
    return QApplication::exec();
}
