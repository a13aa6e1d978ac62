#pragma once

#include <string>
#include <string_view>

namespace servidor {

// "%hh" becomes its byte; a "%" not followed by two hex digits stays as it
// is, and "+" stays "+" (the client writes a space as %20).
std::string decodificarPercentual(std::string_view texto);

}  // namespace servidor
