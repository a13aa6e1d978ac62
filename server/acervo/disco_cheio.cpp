#include "server/acervo/disco_cheio.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace servidor {

namespace {

sqlite3_vfs* por_baixo = nullptr;
std::atomic<std::uint64_t> recusados{0};

// Every call goes on to the file below, laid out right after this one.
struct Arquivo final {
    sqlite3_file base;
    bool temporario;
    sqlite3_file* de_baixo() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

Arquivo* de(sqlite3_file* f)
{
    return reinterpret_cast<Arquivo*>(f);
}

sqlite3_file* baixo(sqlite3_file* f)
{
    return de(f)->de_baixo();
}

int contar(sqlite3_file* f, int codigo)
{
    if ((codigo & 0xff) == SQLITE_FULL && de(f)->temporario)
        ++recusados;
    return codigo;
}

int fechar(sqlite3_file* f)
{
    return baixo(f)->pMethods->xClose(baixo(f));
}
int ler(sqlite3_file* f, void* p, int n, sqlite3_int64 o)
{
    return baixo(f)->pMethods->xRead(baixo(f), p, n, o);
}
int escrever(sqlite3_file* f, const void* p, int n, sqlite3_int64 o)
{
    return contar(f, baixo(f)->pMethods->xWrite(baixo(f), p, n, o));
}
int truncar(sqlite3_file* f, sqlite3_int64 n)
{
    return contar(f, baixo(f)->pMethods->xTruncate(baixo(f), n));
}
int sincronizar(sqlite3_file* f, int flags)
{
    return contar(f, baixo(f)->pMethods->xSync(baixo(f), flags));
}
int tamanho(sqlite3_file* f, sqlite3_int64* n)
{
    return baixo(f)->pMethods->xFileSize(baixo(f), n);
}
int travar(sqlite3_file* f, int n)
{
    return baixo(f)->pMethods->xLock(baixo(f), n);
}
int destravar(sqlite3_file* f, int n)
{
    return baixo(f)->pMethods->xUnlock(baixo(f), n);
}
int reservado(sqlite3_file* f, int* r)
{
    return baixo(f)->pMethods->xCheckReservedLock(baixo(f), r);
}
// A size hint makes room for a file ahead: it is refused as a write is.
int controle(sqlite3_file* f, int op, void* p)
{
    return contar(f, baixo(f)->pMethods->xFileControl(baixo(f), op, p));
}
int setor(sqlite3_file* f)
{
    return baixo(f)->pMethods->xSectorSize(baixo(f));
}
int caracteristicas(sqlite3_file* f)
{
    return baixo(f)->pMethods->xDeviceCharacteristics(baixo(f));
}
int shmMapear(sqlite3_file* f, int i, int n, int e, void volatile** p)
{
    return baixo(f)->pMethods->xShmMap(baixo(f), i, n, e, p);
}
int shmTravar(sqlite3_file* f, int o, int n, int flags)
{
    return baixo(f)->pMethods->xShmLock(baixo(f), o, n, flags);
}
void shmBarreira(sqlite3_file* f)
{
    baixo(f)->pMethods->xShmBarrier(baixo(f));
}
int shmDesmapear(sqlite3_file* f, int apagar)
{
    return baixo(f)->pMethods->xShmUnmap(baixo(f), apagar);
}
int buscar(sqlite3_file* f, sqlite3_int64 o, int n, void** p)
{
    return baixo(f)->pMethods->xFetch(baixo(f), o, n, p);
}
int largar(sqlite3_file* f, sqlite3_int64 o, void* p)
{
    return baixo(f)->pMethods->xUnfetch(baixo(f), o, p);
}

// One table for each version of the file below: SQLite asks for the
// shared memory (2) and the map (3) only of a version that has them.
constexpr sqlite3_io_methods metodosDaVersao(int versao)
{
    return {versao,    fechar,      ler,          escrever, truncar, sincronizar,     tamanho,
            travar,    destravar,   reservado,    controle, setor,   caracteristicas, shmMapear,
            shmTravar, shmBarreira, shmDesmapear, buscar,   largar};
}
const sqlite3_io_methods metodos[] = {metodosDaVersao(1), metodosDaVersao(2), metodosDaVersao(3)};

int abrir(sqlite3_vfs*, sqlite3_filename nome, sqlite3_file* f, int flags, int* saida)
{
    Arquivo* a = de(f);
    // Temporary files have no name, or say what they are.
    a->temporario = nome == nullptr
                    || (flags
                        & (SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_SUBJOURNAL | SQLITE_OPEN_TEMP_DB
                           | SQLITE_OPEN_TRANSIENT_DB));
    const int r = por_baixo->xOpen(por_baixo, nome, a->de_baixo(), flags, saida);
    const sqlite3_io_methods* m = a->de_baixo()->pMethods;
    a->base.pMethods = m ? &metodos[std::clamp(m->iVersion, 1, 3) - 1] : nullptr;
    return r;
}

}  // namespace

const char* camadaQueContaDiscoCheio()
{
    static sqlite3_vfs camada;
    static std::once_flag feita;
    std::call_once(feita, [] {
        por_baixo = sqlite3_vfs_find(nullptr);
        camada = *por_baixo;
        camada.zName = "quinvara-disco-cheio";
        camada.szOsFile = int(sizeof(Arquivo)) + por_baixo->szOsFile;
        camada.xOpen = abrir;
        camada.pNext = nullptr;
        sqlite3_vfs_register(&camada, 0);
    });
    return camada.zName;
}

std::uint64_t temporariosRecusados()
{
    return recusados.load();
}

}  // namespace servidor
