#pragma once

#include <QString>

// Every message box of the program goes through this seam, so that a test
// can read what was asked and give the player's answer.
class Mensageiro {
public:
    virtual ~Mensageiro() = default;
    // Modal box with a single OK button, no icon, caption "Quinvara".
    virtual void informar(const QString& texto) = 0;
    // Modal box with "Sim" (default) and "Não"; true when the player says Sim.
    virtual bool perguntar(const QString& texto) = 0;
};
