#pragma once

#include "common/mensageiro.h"
#include "net/transporte.h"

#include <QString>

// enviarRequisicao over libcurl's easy interface: a new handle per call.
// libcurl's global set-up is the caller's (the program's module runs it, see
// modulo_curl.h); without it the first handle runs it, on that thread.
class TransporteCurl final : public Transporte {
public:
    explicit TransporteCurl(Mensageiro& mensageiro, OpcoesTransporte opcoes = {});
    QString enviarRequisicao(const QString& url, const QString& corpo, const QString& metodo,
                             const QString& cabecalhos) override;

private:
    Mensageiro& mensageiro_;
    OpcoesTransporte opcoes_;
};
