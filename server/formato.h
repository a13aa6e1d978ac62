#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace servidor {

inline constexpr std::string_view crlf = "\r\n";

// Brazilian forms: "1.234", "R$ 1.234,50", "45,3".
std::string milhares(std::int64_t n);
std::string reais(std::int64_t centavos);
std::string decimos(int decimosDeUnidade);

// "1 duplo", "0 duplos", "3 duplos".
std::string contagem(std::int64_t n, std::string_view singular, std::string_view plural);

}  // namespace servidor
