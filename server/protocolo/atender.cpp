#include "server/protocolo/atender.h"

#include "server/busca/busca.h"
#include "server/busca/filtro.h"
#include "server/base/formato.h"
#include "server/protocolo/pedido.h"
#include "server/protocolo/respostas.h"
#include "server/http/resposta_http.h"

namespace servidor {

namespace {

struct Despacho final {
    const Acervo& acervo;

    std::string operator()(const PedidoConcurso&) const { return respostaConcurso(acervo); }

    std::string operator()(const PedidoBoloes& p) const
    {
        const Filtro f = montarFiltro(p.palpite, p.toleranciaTriplos, p.toleranciaAmarelos);
        return respostaResultados(acervo, buscarBoloes(acervo, f), estreitarPesquisa);
    }

    std::string operator()(const PedidoLoterica& p) const
    {
        return respostaResultados(acervo, buscarPorLoterica(acervo, p.texto), estreitarLoterica);
    }

    std::string operator()(const PedidoDetalhes& p) const { return respostaDetalhes(acervo, p.codigo); }

    std::string operator()(const PedidoRanking& p) const { return respostaRanking(acervo, p.criterio); }
};

}  // namespace

Resposta atender(const Acervo& acervo, std::string_view alvo)
{
    const OuErro<Pedido> pedido = lerPedido(alvo);
    if (const Erro* e = std::get_if<Erro>(&pedido))
        return {400, corpoDeErro(e->motivo), {}, {}};
    return {200, std::visit(Despacho{acervo}, std::get<Pedido>(pedido)), {}, {}};
}

Resposta AtendenteLoteca::atender(const PedidoHttp& pedido) const
{
    const std::shared_ptr<const Acervo> atual = acervo_.atual();
    return servidor::atender(*atual, pedido.alvo);
}

}  // namespace servidor
