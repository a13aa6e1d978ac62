#include "server/http/enquadramento.h"

#include "server/base/caracteres.h"

#include <algorithm>

namespace servidor {

namespace {

// Calls `f` on each element of a comma-separated value, without the blanks
// around it; empty elements are skipped, as the list syntax allows.
template <class F> void paraCadaElemento(std::string_view lista, F&& f)
{
    for (std::size_t i = 0; i <= lista.size();) {
        const auto fim = std::min(lista.find(',', i), lista.size());
        if (const std::string_view e = aparar(lista.substr(i, fim - i)); !e.empty())
            f(e);
        i = fim + 1;
    }
}

// What the Transfer-Encoding fields say, all of them read as one list.
struct Codificacoes final {
    int quantas = 0;
    bool chunkedNoFim = false;  // the last coding is chunked
    bool chunkedAntes = false;  // and another chunked came before a later coding
    bool outra = false;         // a coding other than chunked

    void acrescentar(std::string_view valor)
    {
        paraCadaElemento(valor, [this](std::string_view c) {
            chunkedAntes = chunkedAntes || chunkedNoFim;
            chunkedNoFim = mesmoNome(c, "chunked");
            outra = outra || !chunkedNoFim;
            ++quantas;
        });
    }
};

}  // namespace

bool listaNomeia(std::string_view lista, std::string_view item)
{
    bool nomeia = false;
    paraCadaElemento(lista, [&](std::string_view e) { nomeia = nomeia || mesmoNome(e, item); });
    return nomeia;
}

std::optional<Recusa> conferirCabecalhos(std::span<const Cabecalho> cabecalhos, bool http11, std::size_t corpoMaximo)
{
    int hosts = 0, tamanhos = 0, transferencias = 0;
    bool conexaoLegivel = true;
    Codificacoes codificacoes;
    std::string_view tamanho;
    for (const auto& [nome, valor] : cabecalhos) {
        if (mesmoNome(nome, "Host")) {
            ++hosts;
        } else if (mesmoNome(nome, "Content-Length")) {
            ++tamanhos;
            tamanho = valor;
        } else if (mesmoNome(nome, "Transfer-Encoding")) {
            ++transferencias;
            codificacoes.acrescentar(valor);
        } else if (mesmoNome(nome, "Connection")) {
            paraCadaElemento(valor, [&](std::string_view opcao) { conexaoLegivel = conexaoLegivel && token(opcao); });
        }
    }
    // Even two equal lengths are refused: a reader that takes the first of
    // "5" and "5, 5" and one that takes the last need not agree.
    if (tamanhos > 1)
        return Recusa{400, "Content-Length repetido"};
    if (transferencias > 0) {
        // An HTTP/1.0 reader would take the body as running to the close.
        if (!http11)
            return Recusa{400, "Transfer-Encoding em HTTP/1.0"};
        if (tamanhos == 1)
            return Recusa{400, "tamanho do corpo ambíguo"};
        if (!codificacoes.chunkedNoFim || codificacoes.chunkedAntes)
            return Recusa{400, "fim do corpo incerto"};
        if (codificacoes.outra)
            return Recusa{501, "Transfer-Encoding desconhecido"};
        // No listener reads chunks: a body comes with its length.
        return Recusa{411, "corpo só com Content-Length"};
    }
    if (tamanhos == 1) {
        if (tamanho.empty()
            || !std::all_of(tamanho.begin(), tamanho.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return Recusa{400, "Content-Length inválido"};
        const auto zeros = tamanho.find_first_not_of('0');
        const std::string_view util = zeros == std::string_view::npos ? std::string_view() : tamanho.substr(zeros);
        const std::string limite = std::to_string(corpoMaximo);
        if (util.size() > limite.size() || (util.size() == limite.size() && util > limite))
            return Recusa{413, corpoMaximo == 0 ? "corpo num pedido que não leva corpo" : "corpo longo demais"};
    }
    if (!conexaoLegivel)
        return Recusa{400, "Connection ilegível"};
    if (hosts > 1 || (http11 && hosts == 0))
        return Recusa{400, hosts == 0 ? "falta o Host" : "Host repetido"};
    return std::nullopt;
}

OuErro<std::string_view> alvoDeOrigem(std::string_view alvo)
{
    if (std::any_of(alvo.begin(), alvo.end(), controle))
        return Erro{"byte de controle no endereço"};
    constexpr std::string_view esquema = "http://";
    if (alvo.size() < esquema.size() || !mesmoNome(alvo.substr(0, esquema.size()), esquema))
        return alvo;
    // The authority ends at the first of these; only a path may follow it.
    const auto fim = alvo.find_first_of("/?#", esquema.size());
    if (fim == esquema.size() || fim == std::string_view::npos || alvo[fim] != '/')
        return Erro{"endereço absoluto sem caminho"};
    return alvo.substr(fim);
}

}  // namespace servidor
