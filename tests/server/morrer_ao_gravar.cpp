// quinvara-servidor's command line, killed by SIGKILL at its Nth write to
// disk: a shim over SQLite's own file layer counts every write, truncation,
// sync and deletion, and at the Nth, before doing it, the process kills
// itself. So a test can end a command between any two of its writes.
//
//   morrer_ao_gravar N ARGUMENTOS...   (N = 0: never; the count goes to stderr at the end)

#include "server/executar.h"

#include <sqlite3.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

long alvo = 0;
long feitas = 0;
sqlite3_vfs* real = nullptr;

// The count goes up before the comparison, so N = 1 dies ahead of the first write and N = 3 leaves
// exactly two done. SIGKILL cannot be caught: no destructor, rollback or stream flush runs
// afterwards.
void contar()
{
    if (++feitas == alvo)
        ::kill(::getpid(), SIGKILL);
}

// SQLite allocates szOsFile bytes per open file and passes them as a sqlite3_file*. base has to
// stay the first member, or the casts in dentro and abrir would read the wrong bytes.
struct Arquivo {
    sqlite3_file base;
    sqlite3_file* dentro;  // the real file, right after this one
};

sqlite3_file* dentro(sqlite3_file* f)
{
    return reinterpret_cast<Arquivo*>(f)->dentro;
}

int fechar(sqlite3_file* f)
{
    return dentro(f)->pMethods->xClose(dentro(f));
}
int ler(sqlite3_file* f, void* p, int n, sqlite3_int64 o)
{
    return dentro(f)->pMethods->xRead(dentro(f), p, n, o);
}
int escrever(sqlite3_file* f, const void* p, int n, sqlite3_int64 o)
{
    contar();
    return dentro(f)->pMethods->xWrite(dentro(f), p, n, o);
}
int truncar(sqlite3_file* f, sqlite3_int64 n)
{
    contar();
    return dentro(f)->pMethods->xTruncate(dentro(f), n);
}
int sincronizar(sqlite3_file* f, int flags)
{
    contar();
    return dentro(f)->pMethods->xSync(dentro(f), flags);
}
int tamanho(sqlite3_file* f, sqlite3_int64* n)
{
    return dentro(f)->pMethods->xFileSize(dentro(f), n);
}
int travar(sqlite3_file* f, int n)
{
    return dentro(f)->pMethods->xLock(dentro(f), n);
}
int destravar(sqlite3_file* f, int n)
{
    return dentro(f)->pMethods->xUnlock(dentro(f), n);
}
int reservado(sqlite3_file* f, int* r)
{
    return dentro(f)->pMethods->xCheckReservedLock(dentro(f), r);
}
int controle(sqlite3_file* f, int op, void* p)
{
    return dentro(f)->pMethods->xFileControl(dentro(f), op, p);
}
int setor(sqlite3_file* f)
{
    return dentro(f)->pMethods->xSectorSize(dentro(f));
}
int caracteristicas(sqlite3_file* f)
{
    return dentro(f)->pMethods->xDeviceCharacteristics(dentro(f));
}
// Writes SQLite makes through the mapped memory bypass contar; only escrever, truncar, sincronizar
// and apagar count.
int shmMapear(sqlite3_file* f, int i, int n, int e, void volatile** p)
{
    return dentro(f)->pMethods->xShmMap(dentro(f), i, n, e, p);
}
int shmTravar(sqlite3_file* f, int o, int n, int flags)
{
    return dentro(f)->pMethods->xShmLock(dentro(f), o, n, flags);
}
void shmBarreira(sqlite3_file* f)
{
    dentro(f)->pMethods->xShmBarrier(dentro(f));
}
int shmDesmapear(sqlite3_file* f, int apagar)
{
    return dentro(f)->pMethods->xShmUnmap(dentro(f), apagar);
}
int buscar(sqlite3_file* f, sqlite3_int64 o, int n, void** p)
{
    return dentro(f)->pMethods->xFetch(dentro(f), o, n, p);
}
int largar(sqlite3_file* f, sqlite3_int64 o, void* p)
{
    return dentro(f)->pMethods->xUnfetch(dentro(f), o, p);
}

// Version 3 tells SQLite that the shared-memory and fetch entries are present. The initialisers
// are positional and must follow the order of sqlite3_io_methods.
const sqlite3_io_methods metodos = {3,         fechar,      ler,          escrever, truncar, sincronizar,     tamanho,
                                    travar,    destravar,   reservado,    controle, setor,   caracteristicas, shmMapear,
                                    shmTravar, shmBarreira, shmDesmapear, buscar,   largar};

int abrir(sqlite3_vfs*, sqlite3_filename nome, sqlite3_file* f, int flags, int* saida)
{
    auto* a = reinterpret_cast<Arquivo*>(f);
    a->dentro = reinterpret_cast<sqlite3_file*>(a + 1);
    const int r = real->xOpen(real, nome, a->dentro, flags, saida);
    // SQLite calls xClose whenever pMethods is set, even after a failed open. Mirroring the real
    // file's null keeps fechar from following a null table.
    a->base.pMethods = a->dentro->pMethods ? &metodos : nullptr;
    return r;
}

int apagar(sqlite3_vfs*, const char* nome, int sincronizarPasta)
{
    contar();
    return real->xDelete(real, nome, sincronizarPasta);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    alvo = std::atol(argv[1]);
    // Looked up before registration: afterwards the default would be this shim, and abrir would
    // call itself.
    real = sqlite3_vfs_find(nullptr);
    // Copying keeps the entries not replaced below. It is static because SQLite holds on to the
    // pointer after registration.
    static sqlite3_vfs vfs = *real;
    vfs.zName = "morrer-ao-gravar";
    // Room for both structures in one allocation, the real file starting at sizeof(Arquivo), where
    // abrir points dentro.
    vfs.szOsFile = int(sizeof(Arquivo)) + real->szOsFile;
    vfs.xOpen = abrir;
    vfs.xDelete = apagar;
    // The 1 makes it the default, so databases opened without naming a VFS pass through it.
    sqlite3_vfs_register(&vfs, 1);
    const std::vector<std::string> argumentos(argv + 2, argv + argc);
    const int codigo = servidor::executar(argumentos, std::cout, std::cerr);
    std::cout.flush();
    std::cerr << "gravações: " << feitas << "\n";
    return codigo;
}
