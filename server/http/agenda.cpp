#include "server/http/agenda.h"

#include <unistd.h>

#include <algorithm>
#include <limits>

namespace servidor {

namespace {

constexpr std::int64_t nenhuma = std::numeric_limits<std::int64_t>::max();

std::int64_t chaveDe(const Fila& f)
{
    return f.vazia() ? nenhuma : f.desdeDaPrimeira().time_since_epoch().count();
}

}  // namespace

Agenda::Agenda(const LimitesHttp& limites, Relogio& relogio, int acordar)
    : limites_(limites), relogio_(relogio), acordar_(acordar),
      // Where there is no wait of its own before a request, the request's
      // deadline counts from the start of the wait, idle time and all.
      duracaoEspera_(limites.prazoOcioso.count() > 0 ? limites.prazoOcioso : limites.prazoPedido),
      duracaoPedido_(limites.prazoPedido), duracaoEnvio_(std::chrono::seconds(limites.segundosOcioso))
{
    for (auto& c : chaves_)
        c.store(nenhuma, std::memory_order_relaxed);
}

void Agenda::publicar()
{
    chaves_[int(Vitima::ociosa)].store(chaveDe(ociosas_), std::memory_order_relaxed);
    chaves_[int(Vitima::qualquer)].store(std::min(chaveDe(espera_), chaveDe(pedido_)), std::memory_order_relaxed);
    chaves_[int(Vitima::retida)].store(chaveDe(retidas_), std::memory_order_relaxed);
    temAguardando_.store(!aguardando_.vazia(), std::memory_order_relaxed);
}

void Agenda::contarEmCurso(int mais)
{
    emCursoAqui_ = unsigned(int(emCursoAqui_) + mais);
    emCurso_.store(emCursoAqui_, std::memory_order_relaxed);
}

void Agenda::entrou(Conexao& c)
{
    todas_.porNoFim(c.todas, relogio_.agora());
    espera_.porNoFim(c.prazo, relogio_.agora());
    publicar();
}

void Agenda::esperarPedido(Conexao& c, bool ociosa)
{
    const Instante agora = relogio_.agora();
    espera_.porNoFim(c.prazo, agora);
    if (ociosa)
        ociosas_.porNoFim(c.ordem, agora);
    else
        Fila::tirar(c.ordem);
    if (c.emPedido) {
        c.emPedido = false;
        contarEmCurso(-1);
    }
    publicar();
}

void Agenda::primeiroByte(Conexao& c)
{
    if (c.emPedido)
        return;
    c.emPedido = true;
    contarEmCurso(+1);
    if (c.ordem.fila == &ociosas_)
        Fila::tirar(c.ordem);
    if (limites_.prazoOcioso.count() > 0)
        pedido_.porNoFim(c.prazo, relogio_.agora());
    publicar();
}

void Agenda::pedidoInteiro(Conexao& c)
{
    Fila::tirar(c.prazo);
    if (c.ordem.fila == &ociosas_)
        Fila::tirar(c.ordem);
    publicar();
}

void Agenda::aguardarEspaco(Conexao& c)
{
    const Instante agora = relogio_.agora();
    envio_.porNoFim(c.prazo, agora);
    aguardando_.porNoFim(c.ordem, agora);
    publicar();
}

void Agenda::reter(Conexao& c)
{
    const Instante agora = relogio_.agora();
    envio_.porNoFim(c.prazo, agora);
    retidas_.porNoFim(c.ordem, agora);
    publicar();
}

void Agenda::progresso(Conexao& c)
{
    // The order among the held stays: the one held longest goes first, however it moves.
    envio_.porNoFim(c.prazo, relogio_.agora());
}

void Agenda::semResposta(Conexao& c)
{
    Fila::tirar(c.prazo);
    Fila::tirar(c.ordem);
    publicar();
}

void Agenda::drenar(Conexao& c)
{
    dreno_.porNoFim(c.prazo, relogio_.agora());
    Fila::tirar(c.ordem);
    if (c.emPedido) {
        c.emPedido = false;
        contarEmCurso(-1);
    }
    publicar();
}

void Agenda::saiu(Conexao& c)
{
    Fila::tirar(c.prazo);
    Fila::tirar(c.ordem);
    Fila::tirar(c.todas);
    if (c.emPedido) {
        c.emPedido = false;
        contarEmCurso(-1);
    }
    publicar();
}

std::optional<Instante> Agenda::proximoPrazo() const
{
    std::optional<Instante> proximo;
    const auto ver = [&](const Fila& f, std::chrono::nanoseconds duracao) {
        if (!f.vazia() && (!proximo || f.desdeDaPrimeira() + duracao < *proximo))
            proximo = f.desdeDaPrimeira() + duracao;
    };
    ver(espera_, duracaoEspera_);
    ver(pedido_, duracaoPedido_);
    ver(envio_, duracaoEnvio_);
    ver(dreno_, duracaoEspera_);
    return proximo;
}

Agenda::Vencida Agenda::vencida(Instante agora) const
{
    const auto passou = [&](const Fila& f, std::chrono::nanoseconds duracao) {
        return !f.vazia() && f.desdeDaPrimeira() + duracao <= agora;
    };
    if (passou(espera_, duracaoEspera_))
        return {espera_.primeira(), true, false};
    if (passou(pedido_, duracaoPedido_))
        return {pedido_.primeira(), true, false};
    if (passou(envio_, duracaoEnvio_))
        return {envio_.primeira(), true, true};
    if (passou(dreno_, duracaoEspera_))
        return {dreno_.primeira(), false, false};
    return {};
}

Conexao* Agenda::inacabadaMaisAntiga() const
{
    Conexao* a = espera_.primeira();
    Conexao* b = pedido_.primeira();
    if (!a || !b)
        return a ? a : b;
    return espera_.desdeDaPrimeira() <= pedido_.desdeDaPrimeira() ? a : b;
}

void Agenda::condenar(Vitima v, bool daqui)
{
    if (condenadas_[int(v)].fetch_add(1) == 0 && !daqui)
        acordar();
}

void Agenda::acordar() const
{
    const std::uint64_t um = 1;
    [[maybe_unused]] const auto escrito = ::write(acordar_, &um, sizeof um);
}

}  // namespace servidor
