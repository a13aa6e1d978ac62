// A request head's fields as the HTTP layer hands them over, one per line
// ("Name: value"; the first line "1.0" or "1.1" the version, and " 0" after
// it for a listener that takes no body): a refusal is a known status with a
// one-line reason, and a head let through has at most one plain decimal
// length within the bound, no Transfer-Encoding, and its Host.
#include "fuzz/servidor/apoio.h"
#include "server/http/enquadramento.h"

#include <strings.h>

#include <algorithm>
#include <vector>

using namespace servidor;

namespace {

constexpr std::size_t corpoDasLojas = 64 * 1024;

bool mesmo(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
    std::vector<std::string_view> linhas;
    for (std::size_t i = 0;;) {
        const auto fim = texto.find('\n', i);
        linhas.push_back(texto.substr(i, fim == std::string_view::npos ? std::string_view::npos : fim - i));
        if (fim == std::string_view::npos)
            break;
        i = fim + 1;
    }
    const bool http11 = !linhas.front().starts_with("1.0");
    const std::size_t corpoMaximo = linhas.front().ends_with(" 0") ? 0 : corpoDasLojas;
    std::vector<Cabecalho> campos;
    for (std::size_t i = 1; i < linhas.size(); ++i) {
        const auto dois = linhas[i].find(':');
        if (dois == std::string_view::npos)
            continue;
        std::string_view valor = linhas[i].substr(dois + 1);
        while (!valor.empty() && valor.front() == ' ')
            valor.remove_prefix(1);
        campos.emplace_back(linhas[i].substr(0, dois), valor);
    }
    const auto recusa = conferirCabecalhos(campos, http11, corpoMaximo);
    if (recusa) {
        const int st = recusa->status;
        fuzz::exigir(st == 400 || st == 411 || st == 413 || st == 501, "a known refusal");
        fuzz::exigir(fuzz::motivoDeUmaLinha(recusa->motivo), "a refusal's reason is one line");
        return 0;
    }
    int hosts = 0, tamanhos = 0, transferencias = 0;
    for (const auto& [nome, valor] : campos) {
        hosts += mesmo(nome, "Host");
        transferencias += mesmo(nome, "Transfer-Encoding");
        if (mesmo(nome, "Content-Length")) {
            ++tamanhos;
            fuzz::exigir(!valor.empty()
                             && std::all_of(valor.begin(), valor.end(), [](char c) { return c >= '0' && c <= '9'; }),
                         "a length let through is plain digits");
            const auto util = valor.substr(std::min(valor.find_first_not_of('0'), valor.size()));
            fuzz::exigir(util.size() <= 5 && std::stoul(std::string(util.empty() ? "0" : util)) <= corpoMaximo,
                         "a length let through is within the bound");
        }
    }
    fuzz::exigir(hosts <= 1 && (!http11 || hosts == 1), "one Host, and none missing in HTTP/1.1");
    fuzz::exigir(tamanhos <= 1 && transferencias == 0, "a body only by one Content-Length");
    return 0;
}
