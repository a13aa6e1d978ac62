#include "server/base/formato.h"

#include <algorithm>
#include <charconv>

namespace servidor {

namespace {

// The magnitude of n, whole even for the most negative number.
std::uint64_t absoluto(std::int64_t n)
{
    return n < 0 ? 0 - std::uint64_t(n) : std::uint64_t(n);
}

void anexarMilharesSemSinal(std::string& saida, std::uint64_t n)
{
    char digitos[24];
    const auto tamanho = std::size_t(std::to_chars(digitos, digitos + sizeof digitos, n).ptr - digitos);
    const std::size_t primeiro = tamanho % 3 == 0 ? 3 : tamanho % 3;
    saida.append(digitos, primeiro);
    for (std::size_t i = primeiro; i < tamanho; i += 3)
        saida.append(1, '.').append(digitos + i, 3);
}

}  // namespace

void anexarMilhares(std::string& saida, std::int64_t n)
{
    if (n < 0)
        saida += '-';
    anexarMilharesSemSinal(saida, absoluto(n));
}

void anexarReais(std::string& saida, std::int64_t centavos)
{
    if (centavos < 0)
        saida += '-';
    saida += "R$ ";
    anexarMilharesSemSinal(saida, absoluto(centavos) / 100);
    const auto resto = unsigned(absoluto(centavos) % 100);
    saida.append(1, ',').append(1, char('0' + resto / 10)).append(1, char('0' + resto % 10));
}

void anexarContagem(std::string& saida, std::int64_t n, std::string_view singular, std::string_view plural)
{
    anexarMilhares(saida, n);
    saida.append(1, ' ').append(n == 1 ? singular : plural);
}

std::string milhares(std::int64_t n)
{
    std::string saida;
    anexarMilhares(saida, n);
    return saida;
}

std::string reais(std::int64_t centavos)
{
    std::string saida;
    anexarReais(saida, centavos);
    return saida;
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
    std::string saida;
    anexarContagem(saida, n, singular, plural);
    return saida;
}

}  // namespace servidor
