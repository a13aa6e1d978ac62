#include "server/base/caracteres.h"

#include <algorithm>

namespace servidor {

bool token(std::string_view t)
{
    return !t.empty() && std::all_of(t.begin(), t.end(), deToken);
}

std::string_view aparar(std::string_view t, std::string_view fora)
{
    const auto inicio = t.find_first_not_of(fora);
    if (inicio == std::string_view::npos)
        return t.substr(t.size());  // empty, and still where `t` ends
    return t.substr(inicio, t.find_last_not_of(fora) - inicio + 1);
}

std::string_view apararFim(std::string_view t, std::string_view fora)
{
    const auto fim = t.find_last_not_of(fora);
    return t.substr(0, fim == std::string_view::npos ? 0 : fim + 1);
}

}  // namespace servidor
