#pragma once

// The time the server's deadlines are read in: the steady clock, or one that
// a test moves by hand, so that a deadline test is exact and takes no time.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace servidor {

using Instante = std::chrono::steady_clock::time_point;

class Relogio {
public:
    virtual ~Relogio() = default;
    virtual Instante agora() const = 0;
    // How long an epoll_wait may sleep to be awake at `quando`: whole
    // milliseconds, rounded up; -1 for a clock whose moves wake the waiters.
    virtual int esperaAte(Instante quando) const = 0;

    // Told after each move of the clock, on the thread that moved it; the
    // move returns once every one of them has.
    using Aviso = std::function<void()>;
    // By value: the clocks that keep it move it in.
    virtual std::uint64_t inscrever(Aviso) { return 0; }  // NOLINT(performance-unnecessary-value-param)
    virtual void desinscrever(std::uint64_t) {}

    static Relogio& doSistema();
};

class RelogioManual final : public Relogio {
public:
    Instante agora() const override { return Instante(std::chrono::nanoseconds(agora_.load())); }
    int esperaAte(Instante quando) const override { return quando <= agora() ? 0 : -1; }
    std::uint64_t inscrever(Aviso aviso) override;
    void desinscrever(std::uint64_t numero) override;

    // Moves the time on, and returns when everyone waiting on the clock has
    // seen the new time (a server: each of its threads has acted on it).
    void avancar(std::chrono::nanoseconds quanto);

private:
    // Far from zero, so that "long ago" is still a time on this clock.
    std::atomic<std::int64_t> agora_{std::int64_t(1) << 40};
    std::mutex trava_;
    std::mutex travaDoMovimento_;  // one move at a time, each seen whole
    std::map<std::uint64_t, Aviso> avisos_;
    std::uint64_t ultimo_ = 0;
};

}  // namespace servidor
