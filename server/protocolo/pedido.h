#pragma once

#include "server/busca/criterio.h"
#include "server/base/erro.h"
#include "server/busca/palpite.h"

#include <string>
#include <string_view>
#include <variant>

namespace servidor {

struct PedidoConcurso final {};

struct PedidoBoloes final {
    Palpite palpite{};
    int toleranciaTriplos = 0;
    int toleranciaAmarelos = 0;
};

struct PedidoLoterica final {
    std::string texto;  // decoded, spaces at both ends removed
};

struct PedidoDetalhes final {
    std::string codigo;  // what follows the last ";" of the line sent back
};

struct PedidoRanking final {
    Criterio criterio = Criterio::secos;
};

using Pedido = std::variant<PedidoConcurso, PedidoBoloes, PedidoLoterica, PedidoDetalhes, PedidoRanking>;

inline constexpr std::size_t maximoTextoPesquisa = 200;

// Reads the raw request target: cut at "&" first, then each value
// percent-decoded, so that an encoded "%26" stays inside its value.
OuErro<Pedido> lerPedido(std::string_view alvo);

}  // namespace servidor
