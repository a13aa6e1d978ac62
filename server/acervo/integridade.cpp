#include "server/acervo/integridade.h"

namespace servidor {

Integridade::~Integridade()
{
    if (linha_.joinable())
        linha_.join();
}

void Integridade::verificarAoLado(std::unique_ptr<Banco> conexao)
{
    conexao_ = std::move(conexao);
    linha_ = std::thread([this] {
        try {
            verificarIntegridade(*conexao_);
        } catch (...) {
            erroAoLado_ = std::current_exception();
        }
    });
}

void Integridade::confirmar()
{
    if (!confirmada_) {
        confirmada_ = true;
        if (linha_.joinable())
            linha_.join();
        resultado_ = erroAoLado_;
        // Not run beside (a writer waiting to commit held the new
        // connection off): this connection's lock already fixes what it sees.
        if (!conexao_ || ocupado(erroAoLado_)) {
            resultado_ = nullptr;
            try {
                verificarIntegridade(banco_);
            } catch (...) {
                resultado_ = std::current_exception();
            }
        }
    }
    if (resultado_)
        std::rethrow_exception(resultado_);
}

bool Integridade::ocupado(const std::exception_ptr& erro)
{
    if (!erro)
        return false;
    try {
        std::rethrow_exception(erro);
    } catch (const ErroBanco& x) {
        return x.ocupado();
    } catch (...) {
        return false;
    }
}

}  // namespace servidor
