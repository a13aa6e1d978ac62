#include "server/http/enquadramento.h"

#include <strings.h>

#include <algorithm>

namespace servidor {

namespace {

bool mesmoNome(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool controle(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

}  // namespace

std::optional<Recusa> conferirCabecalhos(std::span<const Cabecalho> cabecalhos, bool http11, std::size_t corpoMaximo)
{
    int hosts = 0, tamanhos = 0, transferencias = 0;
    bool soChunked = true;
    std::string_view tamanho;
    for (const auto& [nome, valor] : cabecalhos) {
        if (mesmoNome(nome, "Host")) {
            ++hosts;
        } else if (mesmoNome(nome, "Content-Length")) {
            ++tamanhos;
            tamanho = valor;
        } else if (mesmoNome(nome, "Transfer-Encoding")) {
            ++transferencias;
            soChunked = soChunked && mesmoNome(valor, "chunked");
        }
    }
    // Two lengths, or a length beside chunks, could be read two ways.
    if (tamanhos > 1 || (tamanhos == 1 && transferencias > 0))
        return Recusa{400, "tamanho do corpo ambíguo"};
    if (transferencias > 1 || !soChunked)
        return Recusa{501, "Transfer-Encoding desconhecido"};
    if (tamanhos == 1) {
        if (tamanho.empty() || !std::all_of(tamanho.begin(), tamanho.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return Recusa{400, "Content-Length inválido"};
        const auto zeros = tamanho.find_first_not_of('0');
        const std::string_view util = zeros == std::string_view::npos ? std::string_view() : tamanho.substr(zeros);
        const std::string limite = std::to_string(corpoMaximo);
        if (util.size() > limite.size() || (util.size() == limite.size() && util > limite))
            return Recusa{413, "corpo longo demais"};
    }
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
    return alvo;
}

}  // namespace servidor
