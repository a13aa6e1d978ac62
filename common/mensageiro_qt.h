#pragma once

#include "common/mensageiro.h"

// QMessageBox: caption "Quinvara", no icon, the text as plain text, "OK" or
// "Sim"/"Não" with "Sim" the default; shown with the normal cursor.
class MensageiroQt final : public Mensageiro {
public:
    void informar(const QString& texto) override;
    bool perguntar(const QString& texto) override;
};
