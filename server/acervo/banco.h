#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace servidor {

class ErroBanco final : public std::runtime_error {
public:
    explicit ErroBanco(const std::string& motivo, int codigo = 0) : std::runtime_error(motivo), codigo_(codigo) {}
    // SQLite's result code when SQLite reported it, 0 otherwise.
    int codigo() const { return codigo_; }
    bool ocupado() const;  // another connection held the lock

private:
    int codigo_;
};

class Instrucao;

// How long a connection waits for another one's lock before it gives up.
inline constexpr std::chrono::milliseconds esperaPadrao{5000};

// One SQLite connection. SQL text is always a constant of the program;
// whatever comes from outside travels as a bound parameter. Errors name the
// file and say in Portuguese what went wrong, SQLite's own text after it.
class Banco final {
public:
    enum class Modo { leitura, escrita, criar };

    Banco(const std::string& caminho, Modo modo, std::chrono::milliseconds espera = esperaPadrao);
    ~Banco();
    Banco(const Banco&) = delete;
    Banco& operator=(const Banco&) = delete;

    void executar(const char* sql);
    Instrucao preparar(const char* sql);
    std::int64_t ultimoId() const;
    // Rows that the last INSERT, UPDATE or DELETE wrote.
    std::int64_t mudancas() const;

    const std::string& caminho() const { return caminho_; }
    std::chrono::milliseconds espera() const { return espera_; }
    // False for ":memory:" and temporary databases, which no second connection can open.
    bool emArquivo() const;
    // Whether both connections opened the same file: a store replaced under
    // the same name between their openings gives two different ones.
    bool mesmoArquivoQue(const Banco& outro) const { return identidade_ && identidade_ == outro.identidade_; }
    bool emTransacao() const;

    // The text of an error that SQLite reported with `codigo`.
    std::string descrever(int codigo) const;

    sqlite3* nativo() const { return db_; }

private:
    struct Identidade final {
        std::uint64_t dispositivo = 0;
        std::uint64_t inode = 0;
        bool operator==(const Identidade&) const = default;
    };
    static std::optional<Identidade> identidadeDe(const std::string& caminho);
    // Where SQLite puts its temporary files, for the words of a full disk.
    std::string pastaTemporaria() const;

    sqlite3* db_ = nullptr;
    std::string caminho_;
    std::chrono::milliseconds espera_;
    std::optional<Identidade> identidade_;
    // Of temporariosRecusados() when last seen: a full disk that raised it refused a temporary file.
    mutable std::uint64_t temporariosRecusados_ = 0;
};

// A transaction that rolls back unless committed. SQLite may already have
// rolled back on its own (a full disk, say): then there is nothing to undo,
// and the error that caused it is the one that is reported.
class Transacao final {
public:
    enum class Tipo { leitura, escrita };

    Transacao(Banco& banco, Tipo tipo);
    ~Transacao();
    Transacao(const Transacao&) = delete;
    Transacao& operator=(const Transacao&) = delete;

    void confirmar();

private:
    Banco& banco_;
    bool aberta_ = true;
};

// PRAGMA quick_check: throws ErroBanco naming the file and the first
// problem found when the store is damaged.
void verificarIntegridade(Banco& banco);

class Instrucao final {
public:
    Instrucao(const Banco& banco, const char* sql);
    ~Instrucao();
    Instrucao(Instrucao&& outra) noexcept;
    Instrucao(const Instrucao&) = delete;
    Instrucao& operator=(const Instrucao&) = delete;
    Instrucao& operator=(Instrucao&&) = delete;

    // Parameters count from 1, as in SQLite.
    Instrucao& ligar(int i, std::int64_t valor);
    Instrucao& ligar(int i, std::string_view valor);
    // A text that outlives the statement (a constant of the program): not copied.
    Instrucao& ligarConstante(int i, std::string_view valor);
    Instrucao& ligarNulo(int i);

    bool passo();     // true while there is a row
    void executar();  // one step that must not return a row; then reset
    void reiniciar();

    // Columns count from 0.
    std::int64_t inteiro(int coluna) const;
    std::string texto(int coluna) const;
    // Valid until the next step.
    std::string_view vista(int coluna) const;
    bool nulo(int coluna) const;

private:
    void verificar(int codigo) const;

    const Banco* banco_;
    sqlite3_stmt* st_ = nullptr;
};

}  // namespace servidor
