#include "server/acervo/banco.h"

#include "server/acervo/disco_cheio.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>

namespace servidor {

namespace {

std::string segundos(std::chrono::milliseconds espera)
{
    const auto ms = espera.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

}  // namespace

bool ErroBanco::ocupado() const
{
    return (codigo_ & 0xff) == SQLITE_BUSY || (codigo_ & 0xff) == SQLITE_LOCKED;
}

Banco::Banco(const std::string& caminho, Modo modo, std::chrono::milliseconds espera)
    : caminho_(caminho), espera_(espera)
{
    const int flags = modo == Modo::leitura   ? SQLITE_OPEN_READONLY
                      : modo == Modo::escrita ? SQLITE_OPEN_READWRITE
                                              : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // A connection that writes says which disk filled up, its store's or the temporary files'.
    const char* camada = modo == Modo::leitura ? nullptr : camadaQueContaDiscoCheio();
    temporariosRecusados_ = temporariosRecusados();
    const int codigo = sqlite3_open_v2(caminho.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, camada);
    if (codigo != SQLITE_OK) {
        const std::string motivo = db_ ? sqlite3_errmsg(db_) : "sem memória";
        sqlite3_close(db_);
        db_ = nullptr;
        throw ErroBanco("não foi possível abrir " + caminho + " (" + motivo + ")", codigo);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, int(espera.count()));
    if (emArquivo())
        identidade_ = identidadeDe(sqlite3_db_filename(db_, "main"));
    try {
        executar("PRAGMA foreign_keys = ON");
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

Banco::~Banco()
{
    sqlite3_close(db_);
}

void Banco::executar(const char* sql)
{
    char* mensagem = nullptr;
    const int codigo = sqlite3_exec(db_, sql, nullptr, nullptr, &mensagem);
    sqlite3_free(mensagem);
    if (codigo != SQLITE_OK)
        throw ErroBanco(descrever(codigo), codigo);
}

Instrucao Banco::preparar(const char* sql)
{
    return Instrucao(*this, sql);
}

std::int64_t Banco::ultimoId() const
{
    return sqlite3_last_insert_rowid(db_);
}

std::int64_t Banco::mudancas() const
{
    return sqlite3_changes64(db_);
}

bool Banco::emArquivo() const
{
    const char* arquivo = sqlite3_db_filename(db_, "main");
    return arquivo && *arquivo;
}

std::optional<Banco::Identidade> Banco::identidadeDe(const std::string& caminho)
{
    struct stat s {};
    if (::stat(caminho.c_str(), &s) != 0)
        return std::nullopt;
    return Identidade{std::uint64_t(s.st_dev), std::uint64_t(s.st_ino)};
}

std::string Banco::pastaTemporaria() const
{
    char* nome = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_TEMPFILENAME, &nome) != SQLITE_OK || !nome)
        return "a pasta temporária";
    std::string pasta = nome;
    sqlite3_free(nome);
    pasta.erase(std::min(pasta.size(), pasta.find_last_of('/')));
    return pasta;
}

bool Banco::emTransacao() const
{
    return sqlite3_get_autocommit(db_) == 0;
}

std::string Banco::descrever(int codigo) const
{
    const std::string sqlite = " (" + std::string(sqlite3_errmsg(db_)) + ")";
    switch (codigo & 0xff) {
    case SQLITE_FULL:
        if (const std::uint64_t agora = temporariosRecusados(); agora != temporariosRecusados_) {
            temporariosRecusados_ = agora;
            return "disco cheio nos arquivos temporários em " + pastaTemporaria() + ", ao gravar " + caminho_ + sqlite;
        }
        return "disco cheio ao gravar " + caminho_ + sqlite;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return caminho_ + " continua em uso por outro processo depois de " + segundos(espera_)
               + " de espera; tente de novo" + sqlite;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return caminho_ + " está danificado ou não é um banco SQLite; recrie-o com gerar-demo "
               + "ou restaure uma cópia" + sqlite;
    case SQLITE_READONLY:
        return caminho_ + " não pode ser gravado" + sqlite;
    case SQLITE_CANTOPEN:
        return "não foi possível abrir " + caminho_ + sqlite;
    case SQLITE_IOERR:
        return "erro de leitura ou gravação em " + caminho_ + sqlite;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "sem permissão para " + caminho_ + sqlite;
    case SQLITE_NOMEM:
        return "sem memória para " + caminho_ + sqlite;
    default:
        return caminho_ + ": " + sqlite3_errmsg(db_);
    }
}

Transacao::Transacao(Banco& banco, Tipo tipo) : banco_(banco)
{
    banco_.executar(tipo == Tipo::escrita ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transacao::~Transacao()
{
    if (!aberta_)
        return;
    // Only what is still open: a second ROLLBACK would fail and hide the first error.
    if (banco_.emTransacao())
        sqlite3_exec(banco_.nativo(), "ROLLBACK", nullptr, nullptr, nullptr);
    // After a failed write (a full disk) SQLite may leave the pages it wrote
    // and their journal for the next reader to undo. One read here undoes
    // them now, so that no journal is left behind and the file is as it was.
    sqlite3_exec(banco_.nativo(), "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
}

void Transacao::confirmar()
{
    banco_.executar("COMMIT");
    aberta_ = false;
}

void verificarIntegridade(Banco& banco)
{
    Instrucao st = banco.preparar("PRAGMA quick_check(1)");
    std::string resultado = st.passo() ? st.texto(0) : std::string();
    if (resultado == "ok")
        return;
    // One line: SQLite puts the database's name on a line of its own first.
    constexpr std::string_view qual = "*** in database main ***\n";
    if (resultado.starts_with(qual))
        resultado.erase(0, qual.size());
    for (char& c : resultado)
        if (c == '\n' || c == '\r')
            c = ' ';
    throw ErroBanco(banco.caminho() + " está danificado (quick_check: " + resultado
                        + "); recrie-o com gerar-demo ou restaure uma cópia",
                    SQLITE_CORRUPT);
}

Instrucao::Instrucao(const Banco& banco, const char* sql) : banco_(&banco)
{
    verificar(sqlite3_prepare_v2(banco.nativo(), sql, -1, &st_, nullptr));
}

Instrucao::~Instrucao()
{
    sqlite3_finalize(st_);
}

Instrucao::Instrucao(Instrucao&& outra) noexcept : banco_(outra.banco_), st_(outra.st_)
{
    outra.st_ = nullptr;
}

void Instrucao::verificar(int codigo) const
{
    if (codigo != SQLITE_OK && codigo != SQLITE_ROW && codigo != SQLITE_DONE)
        throw ErroBanco(banco_->descrever(codigo), codigo);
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

Instrucao& Instrucao::ligarConstante(int i, std::string_view valor)
{
    verificar(sqlite3_bind_text64(st_, i, valor.data(), valor.size(), SQLITE_STATIC, SQLITE_UTF8));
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
        const std::string motivo = banco_->descrever(r);
        sqlite3_reset(st_);
        throw ErroBanco(motivo, r);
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
    return std::string(vista(coluna));
}

std::string_view Instrucao::vista(int coluna) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, coluna));
    return p ? std::string_view(p, std::size_t(sqlite3_column_bytes(st_, coluna))) : std::string_view();
}

bool Instrucao::nulo(int coluna) const
{
    return sqlite3_column_type(st_, coluna) == SQLITE_NULL;
}

}  // namespace servidor
