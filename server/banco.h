#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace servidor {

class ErroBanco final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Instrucao;

// One SQLite connection. SQL text is always a constant of the program;
// whatever comes from outside travels as a bound parameter.
class Banco final {
public:
    enum class Modo { leitura, escrita, criar };

    Banco(const std::string& caminho, Modo modo);
    ~Banco();
    Banco(const Banco&) = delete;
    Banco& operator=(const Banco&) = delete;

    void executar(const char* sql);
    Instrucao preparar(const char* sql);
    std::int64_t ultimoId() const;

private:
    sqlite3* db_ = nullptr;
};

class Instrucao final {
public:
    Instrucao(sqlite3* db, const char* sql);
    ~Instrucao();
    Instrucao(Instrucao&& outra) noexcept;
    Instrucao(const Instrucao&) = delete;
    Instrucao& operator=(const Instrucao&) = delete;
    Instrucao& operator=(Instrucao&&) = delete;

    // Parameters count from 1, as in SQLite.
    Instrucao& ligar(int i, std::int64_t valor);
    Instrucao& ligar(int i, std::string_view valor);
    Instrucao& ligarNulo(int i);

    bool passo();  // true while there is a row
    void executar();  // one step that must not return a row; then reset
    void reiniciar();

    // Columns count from 0.
    std::int64_t inteiro(int coluna) const;
    std::string texto(int coluna) const;
    bool nulo(int coluna) const;

private:
    void verificar(int codigo) const;

    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

}  // namespace servidor
