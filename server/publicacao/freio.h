#pragma once

// The brake on wrong keys: an address that keeps failing waits longer and
// longer, and against a shop under attack every address that failed there
// waits, while one that has not failed is never held back by it, so that
// nobody can lock a shop out by failing on its behalf.

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace servidor {

struct RegrasDoFreio final {
    // A shop's clerk mistypes; a few failures cost nothing.
    unsigned falhasLivresPorEndereco = 5;
    // From every address together, before the addresses that failed against
    // the shop start to wait.
    unsigned falhasLivresPorLoterica = 10;
    // Past the free failures the wait starts here and doubles with each failure.
    std::chrono::seconds primeiraEspera{1};
    std::chrono::seconds esperaMaximaDoEndereco{15 * 60};
    // Short: it is also what a clerk who mistyped waits while a shop is attacked.
    std::chrono::seconds esperaMaximaDaLoterica{60};
    // Failures older than this are forgotten.
    std::chrono::seconds memoria{60 * 60};
    // Per table. Past it the oldest entries go: a flood of addresses forgets
    // old failures rather than growing without end.
    std::size_t entradasMaximas = 100'000;
};

class Freio final {
public:
    using Instante = std::chrono::steady_clock::time_point;
    using Relogio = std::function<Instante()>;

    explicit Freio(RegrasDoFreio regras = {}, Relogio relogio = &std::chrono::steady_clock::now);

    // Zero: the key may be checked. Otherwise how long the client must wait
    // (for Retry-After), rounded up to whole seconds.
    std::chrono::seconds espera(std::string_view endereco, std::string_view loterica);
    void falhou(std::string_view endereco, std::string_view loterica);
    // A right key clears what its address failed; not what the shop met.
    void acertou(std::string_view endereco, std::string_view loterica);

    std::size_t entradas() const;  // in all tables together

private:
    struct Conta final {
        unsigned falhas = 0;
        Instante ultima{};
    };
    // Entries in order of their last failure, the oldest first.
    class Tabela final {
    public:
        Conta* achar(const std::string& chave, Instante agora, std::chrono::seconds memoria);
        void somar(const std::string& chave, Instante agora, std::chrono::seconds memoria, std::size_t maximo);
        void apagar(const std::string& chave);
        std::size_t tamanho() const { return indice_.size(); }

    private:
        void esquecer(Instante agora, std::chrono::seconds memoria);
        std::list<std::pair<std::string, Conta>> ordem_;
        std::unordered_map<std::string, std::list<std::pair<std::string, Conta>>::iterator> indice_;
    };

    std::chrono::seconds esperaDe(unsigned falhas, unsigned livres, std::chrono::seconds maxima) const;

    RegrasDoFreio regras_;
    Relogio relogio_;
    mutable std::mutex trava_;
    Tabela porEndereco_;
    Tabela porLoterica_;
    Tabela porPar_;
};

}  // namespace servidor
