#include "server/http/leitura.h"

#include <algorithm>

namespace servidor {

namespace {

const RegraDoOuvinte& regraDosJogadores()
{
    static const RegraDoOuvinte regra;
    return regra;
}

}  // namespace

LeitorDePedidos::LeitorDePedidos(std::size_t cabecaMaxima, std::size_t corpoMaximo, const RegraDoOuvinte* regra)
    : cabecaMaxima_(cabecaMaxima),
      corpoMaximo_(regra && regra->corpoMaximo > 0 ? regra->corpoMaximo : corpoMaximo),
      regra_(regra ? *regra : regraDosJogadores()),
      guardar_(regra_.corpoMaximo > 0),
      cabeca_(corpoMaximo_, &regra_.metodos),
      pedacos_(corpoMaximo_)
{
}

void LeitorDePedidos::esquecer()
{
    pedido_.alvo = std::string();
    pedido_.campos = {};
    pedido_.corpo = std::string();
}

LeitorDePedidos::Passo LeitorDePedidos::ler(std::string_view dados)
{
    switch (estado_) {
    case Estado::cabeca:
        return aCabeca(dados);
    case Estado::tamanho: {
        const auto n = std::size_t(std::min<std::uint64_t>(faltam_, dados.size()));
        if (guardar_)
            pedido_.corpo.append(dados.substr(0, n));
        faltam_ -= n;
        return faltam_ == 0 ? inteiro(n) : Passo{Tipo::maisBytes, n};
    }
    case Estado::pedacos: {
        LeitorDePedacos::Passo p = pedacos_.continuar(dados);
        if (p.recusa)
            return recusar(std::move(*p.recusa), p.consumidos);
        return p.fim ? inteiro(p.consumidos) : Passo{Tipo::maisBytes, p.consumidos};
    }
    }
    return {};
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
    pedido_.campos.clear();
    for (const auto& [nome, valor] : c.campos) {
        std::string minusculo(nome);
        for (char& ch : minusculo)
            if (ch >= 'A' && ch <= 'Z')
                ch = char(ch - 'A' + 'a');
        pedido_.campos.emplace_back(std::move(minusculo), std::string(valor));
    }
    pedido_.corpo.clear();
    const std::size_t bytes = c.bytes;
    const bool pedeContinuar = c.pedeContinuar && c.http11;
    switch (c.corpo) {
    case FormaDoCorpo::nenhum:
        return inteiro(bytes);
    case FormaDoCorpo::tamanho:
        estado_ = Estado::tamanho;
        faltam_ = c.tamanho;
        // Held whole, at its size: the bound was checked with the head.
        if (guardar_)
            pedido_.corpo.reserve(std::size_t(c.tamanho));
        break;
    case FormaDoCorpo::pedacos:
        // A body kept comes with its length, so that its room is known before it is read.
        if (guardar_)
            return recusar(Recusa{411, "corpo sem Content-Length"}, bytes);
        estado_ = Estado::pedacos;
        pedacos_ = LeitorDePedacos(corpoMaximo_);
        break;
    }
    return {pedeContinuar ? Tipo::continuar : Tipo::maisBytes, bytes};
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
    cabeca_.recomecar();
    return {Tipo::pedido, consumidos};
}

}  // namespace servidor
