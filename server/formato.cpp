#include "server/formato.h"

namespace servidor {

std::string milhares(std::int64_t n)
{
    const bool negativo = n < 0;
    std::string digitos = std::to_string(negativo ? -n : n);
    std::string saida;
    const std::size_t primeiro = digitos.size() % 3 == 0 ? 3 : digitos.size() % 3;
    saida += digitos.substr(0, primeiro);
    for (std::size_t i = primeiro; i < digitos.size(); i += 3) {
        saida += '.';
        saida += digitos.substr(i, 3);
    }
    return negativo ? "-" + saida : saida;
}

std::string reais(std::int64_t centavos)
{
    const bool negativo = centavos < 0;
    const std::int64_t absoluto = negativo ? -centavos : centavos;
    const std::int64_t resto = absoluto % 100;
    return std::string(negativo ? "-" : "") + "R$ " + milhares(absoluto / 100) + ","
        + (resto < 10 ? "0" : "") + std::to_string(resto);
}

std::string decimos(int d)
{
    const bool negativo = d < 0;
    const int absoluto = negativo ? -d : d;
    return std::string(negativo ? "-" : "") + std::to_string(absoluto / 10) + ","
        + std::to_string(absoluto % 10);
}

std::string contagem(std::int64_t n, std::string_view singular, std::string_view plural)
{
    return milhares(n) + " " + std::string(n == 1 ? singular : plural);
}

}  // namespace servidor
