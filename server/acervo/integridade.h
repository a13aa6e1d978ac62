#pragma once

#include "server/acervo/banco.h"

#include <exception>
#include <memory>
#include <thread>

namespace servidor {

// The integrity check of a load, asked for once however many ways the load
// goes: on a connection of its own while the pools are read (on a large
// store it takes about as long as all the rest), or on the load's own
// connection when it could not run beside.
class Integridade final {
public:
    explicit Integridade(Banco& banco) : banco_(banco) {}
    ~Integridade();
    Integridade(const Integridade&) = delete;
    Integridade& operator=(const Integridade&) = delete;

    // Starts the check on `conexao`, which sees the same state as the load's connection.
    void verificarAoLado(std::unique_ptr<Banco> conexao);

    // Throws ErroBanco when the store is damaged; the first call waits for
    // the check (or makes it), the next ones give the same answer.
    void confirmar();

    // Whether `erro` is an ErroBanco for a lock another connection holds.
    static bool ocupado(const std::exception_ptr& erro);

private:
    Banco& banco_;
    std::unique_ptr<Banco> conexao_;
    std::thread linha_;
    std::exception_ptr erroAoLado_;
    std::exception_ptr resultado_;
    bool confirmada_ = false;
};

}  // namespace servidor
