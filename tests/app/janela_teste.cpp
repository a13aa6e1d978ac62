/*
 * Starts the main window on the fixture's own members: iniciar sets the server's answer, then
 * iniciarComoEsta fills Servicos, builds Form1 and returns what carregar gives. Arm
 * quandoModalAbrir before the call that opens the modal.
 */
#include "tests/app/janela_teste.h"

#include <QApplication>
#include <QTimer>

using namespace Qt::StringLiterals;

QByteArray concursoDeTeste(int blocos)
{
    QByteArray texto;
    for (int k = 0; k < blocos; ++k) {
        const QByteArray n = QByteArray::number(k + 1);
        // k = 0 gives Time1a, 41, 31, Time1b, 21 and a blank line; k = 9 gives 410, 310, 210.
        texto += "Time" + n + "a\r\n4" + n + "\r\n3" + n + "\r\nTime" + n + "b\r\n2" + n + "\r\n\r\n";
    }
    return texto;
}

JanelaTeste::JanelaTeste()
{
    OpcoesTransporte opcoes;
    opcoes.conexao = std::chrono::milliseconds(2000);
    opcoes.ocioso = std::chrono::milliseconds(2000);
    transporte = std::make_unique<TransporteCurl>(mensageiro, opcoes);
}

bool JanelaTeste::iniciar(const QByteArray& concurso)
{
    servidor.responder(200, concurso);
    return iniciarComoEsta();
}

bool JanelaTeste::iniciarComoEsta()
{
    Servicos s;
    s.mensageiro = &mensageiro;
    s.transporte = transporte.get();
    s.relogio = &relogio;
    s.seletorCor = &seletor;
    s.instancia = &instancia;
    s.enderecoServidor = enderecoForcado.isEmpty() ? servidor.base() : enderecoForcado;
    s.pastaExecutavel = pasta.path();
    s.pastaConfiguracao = configuracao.filePath(u"quinvara"_s);
    s.idMaquina = u"maquina-de-teste"_s;
    s.separadorDecimal = u',';
    // Records the exit code for the test; the process goes on.
    s.encerrar = [this](int codigo) { codigoEncerramento = codigo; };
    janela = std::make_unique<Form1>(s);
    return janela->carregar();
}

QPointer<QTimer> quandoModalAbrir(std::function<void(QWidget*)> acao)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    // A modal's exec() blocks its caller but still runs timers, so polling finds it.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, acao] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped first, since acao may run the event loop and another tick would call it
            // again.
            timer->stop();
            timer->deleteLater();
            acao(modal);
        }
    });
    timer->start();
    return timer;
}
