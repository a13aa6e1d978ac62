#include "server/http/leitura.h"

#include "server/base/caracteres.h"

#include <algorithm>
#include <utility>

namespace servidor {

namespace {

// What a connection keeps of a request's fields and body once it is answered.
constexpr std::size_t guardadoEntrePedidos = 8192;

void esvaziar(std::string& s)
{
    if (s.capacity() > guardadoEntrePedidos)
        s = std::string();
    else
        s.clear();
}

}  // namespace

LeitorDePedidos::LeitorDePedidos(std::size_t cabecaMaxima, RegraDoOuvinte regra)
    : cabecaMaxima_(cabecaMaxima), regra_(std::move(regra)), cabeca_(regra_)
{}

LeitorDePedidos::Passo LeitorDePedidos::ler(std::string_view dados)
{
    if (entregue_)
        esquecerPedido();
    switch (estado_) {
    case Estado::cabeca:
        return aCabeca(dados);
    case Estado::corpo: {
        const auto n = std::size_t(std::min<std::uint64_t>(faltam_, dados.size()));
        pedido_.corpo.append(dados.substr(0, n));
        faltam_ -= n;
        return faltam_ == 0 ? inteiro(n) : Passo{Tipo::maisBytes, n};
    }
    }
    return {};
}

void LeitorDePedidos::esquecerPedido()
{
    entregue_ = false;
    pedido_.campos.clear();
    esvaziar(pedido_.texto_);
    esvaziar(pedido_.corpo);
}

LeitorDePedidos::Passo LeitorDePedidos::aCabeca(std::string_view dados)
{
    comecou_ = comecou_ || !dados.empty();
    // The head is kept whole until it ends; what comes past the bound is not looked at.
    const std::string_view vista = dados.substr(0, cabecaMaxima_);
    LeituraDaCabeca lida = cabeca_.continuar(vista);
    if (Recusa* r = std::get_if<Recusa>(&lida)) {
        // Said in the log with the refusal.
        pedido_.metodo.assign(cabeca_.metodoLido(vista));
        pedido_.alvo.assign(cabeca_.alvoLido(vista));
        return recusar(std::move(*r), 0);
    }
    if (std::holds_alternative<CabecaIncompleta>(lida)) {
        if (vista.size() == cabecaMaxima_) {
            pedido_.metodo.assign(cabeca_.metodoLido(vista));
            pedido_.alvo.assign(cabeca_.alvoLido(vista));
            return recusar(cabeca_.grandeDemais(), 0);
        }
        return {Tipo::maisBytes, 0};
    }
    const Cabeca& c = std::get<Cabeca>(lida);
    pedido_.metodo.assign(c.metodo);
    pedido_.alvo.assign(c.alvo);
    pedido_.http11 = c.http11;
    pedido_.manter = c.manter;
    pedido_.manterEmHttp10 = c.manterEmHttp10;
    guardarCampos(c);
    const std::size_t bytes = c.bytes;
    if (c.tamanho == 0)
        return inteiro(bytes);
    // Within the listener's bound: conferirCabecalhos() saw to it.
    estado_ = Estado::corpo;
    faltam_ = c.tamanho;
    // An HTTP/1.0 client never waits for it.
    return {c.pedeContinuar && c.http11 ? Tipo::continuar : Tipo::maisBytes, bytes};
}

void LeitorDePedidos::guardarCampos(const Cabeca& c)
{
    std::size_t total = 0;
    for (const auto& [nome, valor] : c.campos)
        total += nome.size() + valor.size();
    // Reserved first, so that the views taken below stay where they point.
    pedido_.texto_.clear();
    pedido_.texto_.reserve(total);
    pedido_.campos.clear();
    for (const auto& [nome, valor] : c.campos) {
        const std::size_t n = pedido_.texto_.size();
        pedido_.texto_.append(nome).append(valor);
        std::transform(pedido_.texto_.begin() + std::ptrdiff_t(n),
                       pedido_.texto_.begin() + std::ptrdiff_t(n + nome.size()),
                       pedido_.texto_.begin() + std::ptrdiff_t(n), minuscula);
        const std::string_view t = pedido_.texto_;
        pedido_.campos.push_back({t.substr(n, nome.size()), t.substr(n + nome.size(), valor.size())});
    }
}

LeitorDePedidos::Passo LeitorDePedidos::recusar(Recusa r, std::size_t consumidos)
{
    recusa_ = std::move(r);
    return {Tipo::recusa, consumidos};
}

LeitorDePedidos::Passo LeitorDePedidos::inteiro(std::size_t consumidos)
{
    estado_ = Estado::cabeca;
    comecou_ = false;
    entregue_ = true;
    cabeca_.recomecar();
    return {Tipo::pedido, consumidos};
}

}  // namespace servidor
