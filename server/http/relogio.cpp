#include "server/http/relogio.h"

#include <vector>

namespace servidor {

namespace {

class RelogioDoSistema final : public Relogio {
public:
    Instante agora() const override { return std::chrono::steady_clock::now(); }
    int esperaAte(Instante quando) const override
    {
        const auto falta = quando - std::chrono::steady_clock::now();
        if (falta <= std::chrono::nanoseconds::zero())
            return 0;
        // Rounded up: a wait that ends before its deadline wakes for nothing and waits again.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(falta).count();
        return ms > 1'000'000 ? 1'000'000 : int(ms);
    }
};

}  // namespace

Relogio& Relogio::doSistema()
{
    static RelogioDoSistema relogio;
    return relogio;
}

std::uint64_t RelogioManual::inscrever(Aviso aviso)
{
    const std::lock_guard guarda(trava_);
    avisos_.emplace(++ultimo_, std::move(aviso));
    return ultimo_;
}

void RelogioManual::desinscrever(std::uint64_t numero)
{
    // Not while a move is telling it: it may be about to go.
    const std::lock_guard movimento(travaDoMovimento_);
    const std::lock_guard guarda(trava_);
    avisos_.erase(numero);
}

void RelogioManual::avancar(std::chrono::nanoseconds quanto)
{
    const std::lock_guard movimento(travaDoMovimento_);
    agora_ += quanto.count();
    std::vector<Aviso> aTodos;
    {
        const std::lock_guard guarda(trava_);
        for (const auto& [numero, aviso] : avisos_)
            aTodos.push_back(aviso);
    }
    for (const Aviso& a : aTodos)
        a();
}

}  // namespace servidor
