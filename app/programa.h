#pragma once

#include "app/instancia_unica.h"
#include "app/servicos.h"
#include "common/mensageiro_qt.h"
#include "net/hora.h"
#include "net/transporte_adiado.h"
#include "theme/seletor_cor.h"

#include <functional>

class Form1;
class QWidget;

// The program's real platform services, as main() gives them to Form1. Made
// as soon as the QApplication exists: it starts loading the transport.
class ServicosDoPrograma final {
public:
    ServicosDoPrograma();
    Servicos servicos();

private:
    MensageiroQt mensageiro_;
    TransporteAdiado transporte_;
    RelogioSistema relogio_;
    SeletorCorQt seletor_;
    InstanciaPorTrava instancia_;
};

// Fonts of the whole application; call once the QApplication exists.
void prepararAplicacao();

// The application's icon, once the main window has painted its first frame:
// decoding it does not delay the window. Call before the start-up sequence:
// a message box shown before the window gets the icon as it opens.
void colocarIconeAposPrimeiroQuadro(QWidget& janela);

// The whole program as main() runs it. ajustar may change the services before
// the window is made, and mostrada runs once the window has been shown (the
// start-up benchmark uses both).
int executar(int argc, char** argv, const std::function<void(Servicos&)>& ajustar = {},
             const std::function<void(Form1&)>& mostrada = {});
