#include "server/base/formato.h"

#include <algorithm>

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

std::array<int, 3> percentuaisInteiros(std::array<int, 3> decimos)
{
    std::int64_t soma = 0;
    for (int& d : decimos) {
        d = std::max(d, 0);
        soma += d;
    }
    std::array<int, 3> inteiros{};
    if (soma == 0)
        return inteiros;
    std::array<std::int64_t, 3> restos{};
    int faltam = 100;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::int64_t centesimos = std::int64_t(decimos[i]) * 100;
        inteiros[i] = int(centesimos / soma);
        restos[i] = centesimos % soma;
        faltam -= inteiros[i];
    }
    // Each column loses less than one point, so at most two are missing.
    for (; faltam > 0; --faltam) {
        const auto maior = std::size_t(std::max_element(restos.begin(), restos.end()) - restos.begin());
        ++inteiros[maior];
        restos[maior] = -1;
    }
    return inteiros;
}

std::string contagem(std::int64_t n, std::string_view singular, std::string_view plural)
{
    return milhares(n) + " " + std::string(n == 1 ? singular : plural);
}

}  // namespace servidor
