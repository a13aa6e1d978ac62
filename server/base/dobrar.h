#pragma once

#include <string>
#include <string_view>

namespace servidor {

// A key for comparing names regardless of case and accents: ASCII letters
// and the Latin-1 letters (À to ÿ) become lower-case base letters; every
// other character is kept as it is.
std::string dobrar(std::string_view utf8);

}  // namespace servidor
