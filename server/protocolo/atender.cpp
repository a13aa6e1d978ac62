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

// What an answer depends on, under which the set keeps it: the kind of
// request and, for a pool search, the filter its marks and tolerances
// make, so that two picks that ask the same share one answer.
struct Chave final {
    std::string operator()(const PedidoConcurso&) const { return "c"; }

    std::string operator()(const PedidoBoloes& p) const
    {
        const Filtro f = montarFiltro(p.palpite, p.toleranciaTriplos, p.toleranciaAmarelos);
        std::string c = "b";
        for (const Mascara m : {f.relevantes, f.exigidos, f.triplos, f.amarelos})
            c.append(reinterpret_cast<const char*>(&m), sizeof m);
        // A tolerance matters only where some mark can miss.
        const int tp = f.triplos != 0 ? f.toleranciaTriplos : 0, ap = f.amarelos != 0 ? f.toleranciaAmarelos : 0;
        return c + char('0' + tp) + char('0' + ap) + (f.impossivel ? '!' : '.');
    }

    std::string operator()(const PedidoLoterica& p) const { return "l" + p.texto; }
    std::string operator()(const PedidoDetalhes& p) const { return "d" + p.codigo; }
    std::string operator()(const PedidoRanking& p) const { return p.criterio == Criterio::secos ? "rs" : "rp"; }
};

}  // namespace

Resposta atenderGuardado(const Acervo& acervo, std::string_view alvo)
{
    const OuErro<Pedido> pedido = lerPedido(alvo);
    if (const Erro* e = std::get_if<Erro>(&pedido))
        return {400, corpoDeErro(e->motivo), {}, {}};
    const Pedido& p = std::get<Pedido>(pedido);
    const std::string chave = std::visit(Chave{}, p);
    auto guardada = acervo.guardadas->achar(chave);
    if (!guardada) {
        std::string corpo = std::visit(Despacho{acervo}, p);
        // Built by appending, it may hold twice its size, for as long as it is kept.
        if (corpo.capacity() > corpo.size() + corpo.size() / 8)
            corpo.shrink_to_fit();
        guardada = std::make_shared<const std::string>(std::move(corpo));
        acervo.guardadas->guardar(chave, guardada);
    }
    Resposta r;
    r.guardado = std::move(guardada);
    return r;
}

Resposta atender(const Acervo& acervo, std::string_view alvo)
{
    Resposta r = atenderGuardado(acervo, alvo);
    if (r.guardado)
        r.corpo = *std::exchange(r.guardado, nullptr);
    return r;
}

Resposta AtendenteLoteca::atender(const PedidoHttp& pedido) const
{
    const std::shared_ptr<const Acervo> atual = acervo_.atual();
    return atenderGuardado(*atual, pedido.alvo);
}

}  // namespace servidor
