#pragma once

// The shops' page: one HTML page with its script and its style, all served
// by the publishing listener itself, nothing fetched from elsewhere.

#include <string_view>

namespace servidor {

std::string_view paginaHtml();
std::string_view paginaScript();
std::string_view paginaEstilo();

// Everything the page may load or reach is the listener itself: no inline
// script, no other origin, no frame around it, no form sent by the browser
// (the script sends the file, with the key in a header).
inline constexpr std::string_view politicaDaPagina =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'none'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'; require-trusted-types-for 'script'";

}  // namespace servidor
