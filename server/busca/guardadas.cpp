#include "server/busca/guardadas.h"

#include <functional>

namespace servidor {

namespace {

// A kept answer's list and map entries, its shared block and its texts'
// heads, beside the bytes of the texts themselves.
constexpr std::size_t custoFixo = 192;

}  // namespace

RespostasGuardadas::RespostasGuardadas(std::size_t limite) : limitePorParte_(limite / partes) {}

RespostasGuardadas::Parte& RespostasGuardadas::parteDe(std::string_view chave)
{
    return partes_[std::hash<std::string_view>{}(chave) % partes];
}

std::shared_ptr<const std::string> RespostasGuardadas::achar(std::string_view chave)
{
    Parte& p = parteDe(chave);
    const std::lock_guard trava(p.trava);
    const auto it = p.porChave.find(chave);
    if (it == p.porChave.end())
        return nullptr;
    p.porUso.splice(p.porUso.begin(), p.porUso, it->second);
    return it->second->resposta;
}

void RespostasGuardadas::guardar(std::string_view chave, std::shared_ptr<const std::string> resposta)
{
    const std::size_t custo = custoFixo + chave.size() + resposta->capacity();
    if (custo > limitePorParte_)
        return;
    Parte& p = parteDe(chave);
    const std::lock_guard trava(p.trava);
    if (p.porChave.contains(chave))
        return;  // another thread made it meanwhile: the same bytes
    while (p.bytes + custo > limitePorParte_) {
        const Guardada& velha = p.porUso.back();
        p.bytes -= velha.custo;
        p.porChave.erase(velha.chave);
        p.porUso.pop_back();
    }
    p.porUso.push_front({std::string(chave), std::move(resposta), custo});
    // The map's key is a view of the list's own copy, which never moves.
    p.porChave.emplace(p.porUso.front().chave, p.porUso.begin());
    p.bytes += custo;
}

std::size_t RespostasGuardadas::bytes() const
{
    std::size_t total = 0;
    for (const Parte& p : partes_) {
        const std::lock_guard trava(p.trava);
        total += p.bytes;
    }
    return total;
}

}  // namespace servidor
