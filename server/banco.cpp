#include "server/banco.h"

#include <sqlite3.h>

namespace servidor {

Banco::Banco(const std::string& caminho, Modo modo)
{
    const int flags = modo == Modo::leitura ? SQLITE_OPEN_READONLY
        : modo == Modo::escrita             ? SQLITE_OPEN_READWRITE
                                            : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(caminho.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const std::string motivo = db_ ? sqlite3_errmsg(db_) : "sem memória";
        sqlite3_close(db_);
        db_ = nullptr;
        throw ErroBanco("não foi possível abrir " + caminho + ": " + motivo);
    }
    executar("PRAGMA foreign_keys = ON");
}

Banco::~Banco()
{
    sqlite3_close(db_);
}

void Banco::executar(const char* sql)
{
    char* mensagem = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &mensagem) != SQLITE_OK) {
        const std::string motivo = mensagem ? mensagem : sqlite3_errmsg(db_);
        sqlite3_free(mensagem);
        throw ErroBanco(motivo);
    }
}

Instrucao Banco::preparar(const char* sql)
{
    return Instrucao(db_, sql);
}

std::int64_t Banco::ultimoId() const
{
    return sqlite3_last_insert_rowid(db_);
}

Instrucao::Instrucao(sqlite3* db, const char* sql) : db_(db)
{
    verificar(sqlite3_prepare_v2(db_, sql, -1, &st_, nullptr));
}

Instrucao::~Instrucao()
{
    sqlite3_finalize(st_);
}

Instrucao::Instrucao(Instrucao&& outra) noexcept : db_(outra.db_), st_(outra.st_)
{
    outra.st_ = nullptr;
}

void Instrucao::verificar(int codigo) const
{
    if (codigo != SQLITE_OK && codigo != SQLITE_ROW && codigo != SQLITE_DONE)
        throw ErroBanco(sqlite3_errmsg(db_));
}

Instrucao& Instrucao::ligar(int i, std::int64_t valor)
{
    verificar(sqlite3_bind_int64(st_, i, valor));
    return *this;
}

Instrucao& Instrucao::ligar(int i, std::string_view valor)
{
    verificar(sqlite3_bind_text64(st_, i, valor.data(), valor.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Instrucao& Instrucao::ligarNulo(int i)
{
    verificar(sqlite3_bind_null(st_, i));
    return *this;
}

bool Instrucao::passo()
{
    const int r = sqlite3_step(st_);
    if (r != SQLITE_ROW && r != SQLITE_DONE) {
        const std::string motivo = sqlite3_errmsg(db_);
        sqlite3_reset(st_);
        throw ErroBanco(motivo);
    }
    return r == SQLITE_ROW;
}

void Instrucao::executar()
{
    const bool linha = passo();
    reiniciar();
    if (linha)
        throw ErroBanco("instrução devolveu uma linha inesperada");
}

void Instrucao::reiniciar()
{
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
}

std::int64_t Instrucao::inteiro(int coluna) const
{
    return sqlite3_column_int64(st_, coluna);
}

std::string Instrucao::texto(int coluna) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, coluna));
    return p ? std::string(p, std::size_t(sqlite3_column_bytes(st_, coluna))) : std::string();
}

bool Instrucao::nulo(int coluna) const
{
    return sqlite3_column_type(st_, coluna) == SQLITE_NULL;
}

}  // namespace servidor
