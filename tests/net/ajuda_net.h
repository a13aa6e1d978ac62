#pragma once

#include "net/enviar_requisicao.h"
#include "tests/common/falsos.h"
#include "tests/common/servidor_bruto.h"

#include <gtest/gtest.h>

#include <QString>

#include <chrono>

// A server, a transport towards it and the message boxes it showed.
class TransporteTeste : public ::testing::Test {
protected:
    static OpcoesTransporte opcoesCurtas(std::chrono::milliseconds ocioso = std::chrono::seconds(10));

    QString enviar(const QString& caminho, const QString& corpo = {}, const QString& metodo = QStringLiteral("GET"),
                   const QString& cabecalhos = {});
    ServidorBruto::Pedido unicoPedido() const;

    ServidorBruto servidor;
    MensageiroFalso mensageiro;
    TransporteCurl transporte{mensageiro, opcoesCurtas()};
};
