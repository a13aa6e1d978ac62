/*
 * Turns a request target into the page, script, style or shop list it names. Fixed paths are
 * compared undecoded, while a shop's code is cut out, decoded and only then checked, so the checks
 * see the bytes the caller receives. Whatever fails gives a default Rota, of type nenhuma.
 */
#include "server/publicacao/rota.h"

#include "server/base/formato.h"
#include "server/base/utf8.h"

#include <optional>

namespace servidor {

namespace {

constexpr std::size_t codigoMaximo = 64;

// Strict: a "%" must have two hex digits after it.
std::optional<std::string> decodificar(std::string_view t)
{
    std::string saida;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '%') {
            saida += t[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" has size 2, so 0 + 2 >= 2 refuses it.
        if (i + 2 >= t.size())
            return std::nullopt;
        const int alto = valorHexa(t[i + 1]);
        const int baixo = valorHexa(t[i + 2]);
        if (alto < 0 || baixo < 0)
            return std::nullopt;
        saida += char(alto * 16 + baixo);
        i += 2;
    }
    return saida;
}

bool codigoAceito(std::string_view c)
{
    // The limit counts decoded bytes, so "%41" weighs one.
    if (c.empty() || c.size() > codigoMaximo || !utf8Valido(c))
        return false;
    for (std::size_t i = 0; i < c.size(); i += std::max<std::size_t>(1, sequenciaUtf8(c, i))) {
        const auto b = static_cast<unsigned char>(c[i]);
        if (b < 0x20 || b == 0x7F || b == '/' || (b >= 0x80 && controleC1(c, i)))
            return false;
    }
    return true;
}

}  // namespace

Rota lerRota(std::string_view alvo)
{
    const std::string_view caminho = alvo.substr(0, alvo.find('?'));
    if (caminho == "/")
        return {Rota::Tipo::pagina, {}};
    if (caminho == "/publicar.js")
        return {Rota::Tipo::script, {}};
    if (caminho == "/publicar.css")
        return {Rota::Tipo::estilo, {}};
    constexpr std::string_view antes = "/lotericas/";
    constexpr std::string_view depois = "/boloes";
    // The size test also refuses "/lotericas/boloes", where prefix and suffix share a slash: 17 <=
    // 11 + 7, and the length computed below would wrap around.
    if (!caminho.starts_with(antes) || !caminho.ends_with(depois) || caminho.size() <= antes.size() + depois.size())
        return {};
    const auto codigo = decodificar(caminho.substr(antes.size(), caminho.size() - antes.size() - depois.size()));
    if (!codigo || !codigoAceito(*codigo))
        return {};
    return {Rota::Tipo::boloes, *codigo};
}

}  // namespace servidor
