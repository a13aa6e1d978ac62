#pragma once

#include "common/mensageiro.h"
#include "net/transporte.h"

#include <QString>

// enviarRequisicao over libcurl's easy interface: a new handle per call.
class TransporteCurl final : public Transporte {
public:
    explicit TransporteCurl(Mensageiro& mensageiro, OpcoesTransporte opcoes = {});
    QString enviarRequisicao(const QString& url, const QString& corpo, const QString& metodo,
                             const QString& cabecalhos) override;

private:
    Mensageiro& mensageiro_;
    OpcoesTransporte opcoes_;
};
