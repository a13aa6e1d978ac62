#pragma once

#include "app/instancia_unica.h"
#include "app/servicos.h"
#include "common/mensageiro_qt.h"
#include "net/enviar_requisicao.h"
#include "net/hora.h"
#include "theme/seletor_cor.h"

// The program's real platform services, as main() gives them to Form1.
class ServicosDoPrograma final {
public:
    ServicosDoPrograma();
    Servicos servicos();

private:
    MensageiroQt mensageiro_;
    TransporteCurl transporte_;
    RelogioSistema relogio_;
    SeletorCorQt seletor_;
    InstanciaPorTrava instancia_;
};

// Fonts and icon of the whole application; call once the QApplication exists.
void prepararAplicacao();
