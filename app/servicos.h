#pragma once

#include <QString>

#include <functional>

class Mensageiro;
class Transporte;
class Relogio;
class SeletorCor;
class InstanciaUnica;

// The platform services the main window uses, set in code so tests can put
// their own in place.
struct Servicos {
    Mensageiro* mensageiro = nullptr;
    Transporte* transporte = nullptr;
    Relogio* relogio = nullptr;
    SeletorCor* seletorCor = nullptr;
    InstanciaUnica* instancia = nullptr;
    QString enderecoServidor;   // "http://host:455"
    QString pastaExecutavel;    // where cores.bin lives when the player may write there
    QString pastaConfiguracao;  // the player's own folder for it otherwise
    QString idMaquina;          // with the folder, gives idInstalacao
    QChar separadorDecimal = u'.';
    // Ends the program at once: no close handler, nothing saved.
    std::function<void(int codigo)> encerrar;
};
