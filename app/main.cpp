#include "app/form1.h"
#include "app/instancia_unica.h"
#include "common/fontes.h"
#include "common/mensageiro_qt.h"
#include "net/enviar_requisicao.h"
#include "net/hora.h"
#include "net/instalacao.h"
#include "net/pedidos.h"
#include "theme/seletor_cor.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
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
    servicos.enderecoServidor = pedidos::enderecoServidor();
    servicos.pastaExecutavel = QCoreApplication::applicationDirPath();
    servicos.idMaquina = lerIdMaquina();
    servicos.separadorDecimal = separadorDecimalDoSistema();
    // Ending at once: no close handler runs and nothing is saved.
    servicos.encerrar = [](int codigo) { std::_Exit(codigo); };

    Form1 janela(servicos);
    if (!janela.carregar())
        return 1;
    janela.show();
    return QApplication::exec();
}
