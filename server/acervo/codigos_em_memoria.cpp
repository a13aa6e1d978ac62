#include "server/acervo/codigos_em_memoria.h"

#include <algorithm>

namespace servidor {

std::uint32_t CodigosEmMemoria::hash(std::string_view loterica, std::string_view codigo)
{
    // FNV-1a over both, 0xff between them (it never appears in UTF-8), then
    // a finaliser that spreads every bit over the low ones the place takes.
    std::uint64_t h = 0xcbf29ce484222325;
    const auto somar = [&h](std::string_view t) {
        for (const char c : t)
            h = (h ^ std::uint8_t(c)) * 0x100000001b3;
    };
    somar(loterica);
    h = (h ^ 0xff) * 0x100000001b3;
    somar(codigo);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccd;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53;
    h ^= h >> 33;
    return std::uint32_t(h);
}

void CodigosEmMemoria::acrescentar(std::uint32_t hash, std::int64_t id)
{
    // At most three quarters full, so that a search for a code not there
    // stops after a few places.
    if ((ocupadas_ + 1) * 4 > vagas_.size() * 3)
        crescer();
    por((std::uint64_t{hash} << 32) | std::uint64_t(id - primeiro_ + 1));
    ++ocupadas_;
}

void CodigosEmMemoria::por(std::uint64_t valor)
{
    const std::size_t fim = vagas_.size() - 1;
    std::size_t i = std::size_t(valor >> 32) & fim;
    while (vagas_[i] != 0)
        i = (i + 1) & fim;
    vagas_[i] = valor;
}

void CodigosEmMemoria::crescer()
{
    std::vector<std::uint64_t> antes(std::max<std::size_t>(1024, vagas_.size() * 2));
    antes.swap(vagas_);
    for (const std::uint64_t v : antes)
        if (v != 0)
            por(v);
}

}  // namespace servidor
