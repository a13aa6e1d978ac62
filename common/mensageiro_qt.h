#pragma once

#include "common/mensageiro.h"

// QMessageBox: caption "Quinvara", no icon, "OK" or "Sim"/"Não" with "Sim" the default.
class MensageiroQt final : public Mensageiro {
public:
    void informar(const QString& texto) override;
    bool perguntar(const QString& texto) override;
};
