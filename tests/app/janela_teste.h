#pragma once

#include "app/form1.h"
#include "app/instancia_unica.h"
#include "net/enviar_requisicao.h"
#include "tests/common/falsos.h"
#include "tests/common/servidor_bruto.h"
#include "theme/seletor_cor.h"

#include <QByteArray>
#include <QPointer>
#include <QTimer>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class InstanciaFalsa final : public InstanciaUnica {
public:
    Situacao verificar() override
    {
        return !recusa.isEmpty() ? Situacao::Recusada : outra ? Situacao::OutraEmExecucao : Situacao::Livre;
    }
    QString motivo() const override { return recusa; }
    bool outra = false;
    QString recusa;  // when set, no lock can be had safely, for this reason
};

class SeletorFalso final : public SeletorCor {
public:
    Cor escolherCor(QWidget*, bool, Cor) override { return resposta; }
    Cor resposta = -1;
};

// A contest answer of 14 blocks "Time<k>a", percentages, "Time<k>b".
QByteArray concursoDeTeste(int blocos = 14);

// The real main window against a real server on loopback, with every other
// platform service replaced by a fake the test controls.
class JanelaTeste {
public:
    JanelaTeste();
    // Builds the window and runs its start-up; the server answers `contest`.
    bool iniciar(const QByteArray& concurso = concursoDeTeste());
    // Builds the window and runs its start-up with the server as it is set.
    bool iniciarComoEsta();
    // When set, the program talks to this address instead of the server's.
    QString enderecoForcado;

    ServidorBruto servidor;
    MensageiroFalso mensageiro;
    std::unique_ptr<TransporteCurl> transporte;
    RelogioFixo relogio;
    SeletorFalso seletor;
    InstanciaFalsa instancia;
    QTemporaryDir pasta;         // the executable's folder
    QTemporaryDir configuracao;  // the player's, whose subfolder "quinvara" is made on use
    std::optional<int> codigoEncerramento;
    std::unique_ptr<Form1> janela;
};

// Runs `acao` on the next modal window that opens, from inside its exec().
// The watch ends by itself once it has run; deleting it ends it before.
QPointer<QTimer> quandoModalAbrir(std::function<void(QWidget*)> acao);
