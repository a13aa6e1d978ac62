#pragma once

// The framing rules the HTTP layer is lenient about, where leniency could
// read one request two ways: checked on what it has parsed, before the
// request is answered.

#include "server/base/erro.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace servidor {

struct Recusa final {
    int status = 400;
    std::string motivo;
    // Fields the refusal's answer carries, such as Allow with a 405.
    std::vector<std::pair<std::string, std::string>> campos = {};
};

using Cabecalho = std::pair<std::string_view, std::string_view>;  // name, value

// The head's fields as the HTTP layer read them; `http11` for a request
// of HTTP/1.1, which must name its host once. A body comes only with
// Content-Length, at most `corpoMaximo` bytes (0: none at all).
std::optional<Recusa> conferirCabecalhos(std::span<const Cabecalho> cabecalhos, bool http11, std::size_t corpoMaximo);

// Whether a comma-separated field value (a list, RFC 9110 §5.6.1) names
// `item`, in any case, blanks around its elements left out.
bool listaNomeia(std::string_view lista, std::string_view item);

// The target in origin form: an absolute-form target ("http://host:port/…")
// stands for its path; a control byte anywhere refuses it.
OuErro<std::string_view> alvoDeOrigem(std::string_view alvo);

}  // namespace servidor
