#include "tests/net/ajuda_net.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

OpcoesTransporte TransporteTeste::opcoesCurtas(std::chrono::milliseconds ocioso)
{
    OpcoesTransporte opcoes;
    opcoes.conexao = std::chrono::seconds(5);
    opcoes.ocioso = ocioso;
    return opcoes;
}

QString TransporteTeste::enviar(const QString& caminho, const QString& corpo, const QString& metodo,
                                const QString& cabecalhos)
{
    return transporte.enviarRequisicao(servidor.base() + caminho, corpo, metodo, cabecalhos);
}

ServidorBruto::Pedido TransporteTeste::unicoPedido() const
{
    const auto todos = servidor.pedidos();
    EXPECT_EQ(todos.size(), 1);
    return todos.value(0);
}
