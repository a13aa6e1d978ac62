#include "tests/common/ambiente.h"

#include <cstdlib>

void Ambiente::definir(const char* nome, const std::optional<QByteArray>& valor)
{
    const char* antes = std::getenv(nome);
    anteriores_.append({nome, antes ? std::optional<QByteArray>(antes) : std::nullopt});
    if (valor)
        ::setenv(nome, valor->constData(), 1);
    else
        ::unsetenv(nome);
}

Ambiente::~Ambiente()
{
    for (auto it = anteriores_.crbegin(); it != anteriores_.crend(); ++it) {
        if (it->second)
            ::setenv(it->first, it->second->constData(), 1);
        else
            ::unsetenv(it->first);
    }
}
