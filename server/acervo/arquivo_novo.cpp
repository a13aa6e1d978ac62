#include "server/acervo/arquivo_novo.h"

#include "server/acervo/banco.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

namespace servidor {

namespace {

[[noreturn]] void falhar(const std::string& acao, const std::string& caminho)
{
    const int erro = errno;
    const std::string motivo = std::strerror(erro);
    if (erro == ENOSPC || erro == EDQUOT)
        throw ErroBanco("disco cheio ao gravar " + caminho + " (" + motivo + ")", SQLITE_FULL);
    throw ErroBanco("não foi possível " + acao + " " + caminho + " (" + motivo + ")", SQLITE_CANTOPEN);
}

std::string pastaDe(const std::string& caminho)
{
    const std::filesystem::path pasta = std::filesystem::path(caminho).parent_path();
    return pasta.empty() ? std::string(".") : pasta.string();
}

}  // namespace

ArquivoNovo::ArquivoNovo(std::string destino) : destino_(std::move(destino))
{
    std::random_device aleatorio;
    for (int vez = 0;; ++vez) {
        char sufixo[32];
        std::snprintf(sufixo, sizeof sufixo, ".novo-%08x", unsigned(aleatorio()));
        provisorio_ = destino_ + sufixo;
        // As SQLite creates a store: 0644 less the umask.
        const int fd = ::open(provisorio_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return;
        }
        if (errno != EEXIST || vez == 100)
            falhar("criar", provisorio_);
    }
}

ArquivoNovo::~ArquivoNovo()
{
    if (colocado_)
        return;
    for (const char* resto : {"", "-journal", "-wal", "-shm"})
        ::unlink((provisorio_ + resto).c_str());
}

std::string ArquivoNovo::comNomeFinal(std::string texto) const
{
    for (std::size_t i; (i = texto.find(provisorio_)) != std::string::npos;)
        texto.replace(i, provisorio_.size(), destino_);
    return texto;
}

void ArquivoNovo::gravarEmDisco()
{
    const int fd = ::open(provisorio_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        falhar("abrir", provisorio_);
    const bool ok = ::fsync(fd) == 0;
    const int erro = errno;
    ::close(fd);
    errno = erro;
    if (!ok)
        falhar("gravar", provisorio_);
}

void ArquivoNovo::sincronizarPasta()
{
    // The rename itself is on disk only once its folder is.
    const int fd = ::open(pastaDe(destino_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool ArquivoNovo::colocar()
{
    gravarEmDisco();
    if (::renameat2(AT_FDCWD, provisorio_.c_str(), AT_FDCWD, destino_.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST)
            return false;
        falhar("pôr no lugar", destino_);
    }
    colocado_ = true;
    sincronizarPasta();
    return true;
}

void ArquivoNovo::substituir()
{
    struct stat antigo {};
    if (::stat(destino_.c_str(), &antigo) == 0) {
        ::chmod(provisorio_.c_str(), antigo.st_mode & 07777);
        // Only root may give a file away; anyone else's copy is theirs, as the old file was.
        if (::geteuid() == 0 && ::chown(provisorio_.c_str(), antigo.st_uid, antigo.st_gid) != 0) {}
    }
    gravarEmDisco();
    if (::rename(provisorio_.c_str(), destino_.c_str()) != 0)
        falhar("pôr no lugar", destino_);
    colocado_ = true;
    sincronizarPasta();
}

}  // namespace servidor
