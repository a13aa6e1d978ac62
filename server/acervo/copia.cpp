#include "server/acervo/copia.h"

#include "server/acervo/arquivo_novo.h"

#include <sqlite3.h>

#include <filesystem>
#include <thread>

namespace servidor {

namespace {

namespace fs = std::filesystem;

std::string destinoFinal(const std::string& origem, const std::string& destino)
{
    std::error_code erro;
    if (fs::is_directory(destino, erro))
        return (fs::path(destino) / fs::path(origem).filename()).string();
    return destino;
}

// The whole store in one step, which holds the read lock from the first page
// to the last: a step at a time, a write in between would make SQLite start
// the copy over, and a stream of writes would never let it end.
void copiarPaginas(Banco& de, Banco& para, std::chrono::milliseconds espera)
{
    sqlite3_backup* copia = sqlite3_backup_init(para.nativo(), "main", de.nativo(), "main");
    if (!copia)
        throw ErroBanco(para.descrever(sqlite3_errcode(para.nativo())), sqlite3_errcode(para.nativo()));
    const auto fim = std::chrono::steady_clock::now() + espera;
    int r = SQLITE_OK;
    for (;;) {
        r = sqlite3_backup_step(copia, -1);
        if ((r != SQLITE_BUSY && r != SQLITE_LOCKED) || std::chrono::steady_clock::now() >= fim)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    sqlite3_backup_finish(copia);
    if (r == SQLITE_DONE)
        return;
    // The error is the source's when it could not be read, the copy's otherwise.
    const int deOrigem = sqlite3_errcode(de.nativo()) & 0xff;
    const bool foiAOrigem = r == SQLITE_BUSY || r == SQLITE_LOCKED
                            || (deOrigem != SQLITE_OK && deOrigem != SQLITE_ROW && deOrigem != SQLITE_DONE);
    throw ErroBanco((foiAOrigem ? de : para).descrever(r), r);
}

// As a server checks a store it loads: a copy it would refuse never takes
// the old one's place. The copy is the store's pages as they were, so what
// is wrong with it is wrong with the store.
void verificarCopia(const std::string& origem, const std::string& copia)
{
    Banco b(copia, Banco::Modo::leitura);
    try {
        verificarIntegridade(b);
    } catch (const ErroBanco& e) {
        std::string motivo = e.what();
        motivo.replace(0, copia.size(), origem);
        throw ErroBanco(motivo, e.codigo());
    }
}

}  // namespace

std::string copiarBanco(const std::string& origem, const std::string& destino, std::chrono::milliseconds espera)
{
    if (!fs::exists(origem))
        throw ErroBanco("o arquivo " + origem + " não existe");
    std::string final = destinoFinal(origem, destino);
    std::error_code erro;
    if (fs::equivalent(origem, final, erro))
        throw ErroBanco(final + " é o próprio banco: a cópia vai para outro arquivo");
    // Read-write, though nothing is written: a write cut short leaves a
    // journal that only a connection that may write rolls back.
    Banco de(origem, Banco::Modo::escrita, espera);
    ArquivoNovo novo(final);
    try {
        Banco para(novo.provisorio(), Banco::Modo::escrita);
        // The copy is put in place only once whole and checked: its own journal would guard nothing.
        para.executar("PRAGMA journal_mode = OFF");
        copiarPaginas(de, para, espera);
    } catch (const ErroBanco& e) {
        throw ErroBanco(novo.comNomeFinal(e.what()), e.codigo());
    }
    verificarCopia(origem, novo.provisorio());
    novo.substituir();
    return final;
}

}  // namespace servidor
