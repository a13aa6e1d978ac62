#include "theme/arquivo_cores.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

void escrever32(char* destino, std::int32_t valor)
{
    const auto u = static_cast<std::uint32_t>(valor);
    for (int i = 0; i < 4; ++i)
        destino[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

void escrever16(char* destino, std::int16_t valor)
{
    const auto u = static_cast<std::uint16_t>(valor);
    destino[0] = static_cast<char>(u & 0xFF);
    destino[1] = static_cast<char>(u >> 8);
}

std::uint32_t byteEm(const QByteArray& bytes, int posicao)
{
    return posicao < bytes.size() ? static_cast<std::uint8_t>(bytes[posicao]) : 0u;
}

std::int32_t ler32(const QByteArray& bytes, int posicao)
{
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= byteEm(bytes, posicao + i) << (8 * i);
    return static_cast<std::int32_t>(u);
}

std::int16_t ler16(const QByteArray& bytes, int posicao)
{
    return static_cast<std::int16_t>(byteEm(bytes, posicao) | (byteEm(bytes, posicao + 1) << 8));
}

FalhaArquivo falha(int codigo)
{
    return {codigo, QString::fromLocal8Bit(std::strerror(codigo))};
}

// Never through a link: a link named cores.bin, dangling or not, is not the
// program's file, and following it would read, write or create another.
int abrir(const QString& caminho, int modo)
{
    const QByteArray nome = QFile::encodeName(caminho);
    int fd;
    do
        fd = ::open(nome.constData(), modo | O_NOFOLLOW | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// For reading and writing; a missing file is created, but only where nothing at
// all stands at its name, so that a dangling link's target is never made.
int abrirOuCriar(const QString& caminho)
{
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        int fd = abrir(caminho, O_RDWR);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        fd = abrir(caminho, O_RDWR | O_CREAT | O_EXCL);
        if (fd >= 0 || errno != EEXIST)
            return fd;
        // Made by someone else in between: open what stands there now.
    }
    return -1;
}

// Up to the first record's 24 bytes, fewer when the file is shorter; 0 or the error.
int lerRegistro(int fd, QByteArray& bytes)
{
    bytes = QByteArray(tamanhoRegistro, '\0');
    qsizetype lidos = 0;
    while (lidos < tamanhoRegistro) {
        const ssize_t n = ::pread(fd, bytes.data() + lidos, static_cast<size_t>(tamanhoRegistro - lidos),
                                  static_cast<off_t>(lidos));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        lidos += n;
    }
    bytes.truncate(lidos);
    return 0;
}

// The kernel's own answer for the open() that would create the file: modes,
// ACLs, a read-only mount. Unlike a trial file, it leaves nothing behind in a
// folder that is not the player's, not even a changed modification time.
bool pastaGravavel(const QString& pasta)
{
    return ::access(QFile::encodeName(pasta).constData(), W_OK | X_OK) == 0;
}

// A configuration folder holds the player's own settings: only the player may look in.
void criarPastas(const QString& pasta)
{
    const QFileInfo info(pasta);
    if (info.exists() || info.isSymLink() || info.isRoot())
        return;
    criarPastas(info.absolutePath());
    ::mkdir(QFile::encodeName(pasta).constData(), 0700);
}

// The record of the file beside the executable, into a player's file not yet
// made. Neither is opened through a link; a half-written copy is removed again.
void copiarSeFaltar(const QString& origem, const QString& destino)
{
    // Non-blocking, so that a FIFO in its place cannot hold the start-up.
    const int de = abrir(origem, O_RDONLY | O_NONBLOCK);
    if (de < 0)
        return;
    struct stat info {};
    QByteArray bytes;
    const bool lido = ::fstat(de, &info) == 0 && S_ISREG(info.st_mode) && lerRegistro(de, bytes) == 0;
    ::close(de);
    if (!lido)
        return;
    const int para = abrir(destino, O_WRONLY | O_CREAT | O_EXCL);
    if (para < 0)
        return;
    ssize_t n;
    do
        n = ::pwrite(para, bytes.constData(), static_cast<size_t>(bytes.size()), 0);
    while (n < 0 && errno == EINTR);
    if ((::close(para) != 0 || n != bytes.size()))
        ::unlink(QFile::encodeName(destino).constData());
}

// Only the `escritos` bytes just written differ from what was there: the old
// bytes go back over them, within room the file already had, and what the
// write added past the old end is cut off again.
void desfazerEscritaCurta(int fd, const QByteArray& anterior, off_t tamanhoAntes, ssize_t escritos)
{
    const ssize_t devolver = std::min<ssize_t>(escritos, anterior.size());
    ssize_t n;
    do
        n = ::pwrite(fd, anterior.constData(), static_cast<size_t>(devolver), 0);
    while (n < 0 && errno == EINTR);
    if (tamanhoAntes < escritos) {
        int r;
        do
            r = ::ftruncate(fd, tamanhoAntes);
        while (r < 0 && errno == EINTR);
    }
}

}  // namespace

QByteArray serializarRegistro(const RegistroCores& registro)
{
    QByteArray bytes(tamanhoRegistro, '\0');
    for (int i = 0; i < 5; ++i)
        escrever32(bytes.data() + std::ptrdiff_t(4) * i, registro.cores[static_cast<std::size_t>(i)]);
    escrever16(bytes.data() + 20, registro.textoAutomatico);
    escrever16(bytes.data() + 22, registro.doisCliques);
    return bytes;
}

RegistroCores desserializarRegistro(const QByteArray& bytes)
{
    RegistroCores registro;
    for (int i = 0; i < 5; ++i)
        registro.cores[static_cast<std::size_t>(i)] = ler32(bytes, 4 * i);
    registro.textoAutomatico = ler16(bytes, 20);
    registro.doisCliques = ler16(bytes, 22);
    return registro;
}

QString caminhoCores(const QString& pastaExecutavel, const QString& pastaUsuario)
{
    QString aoLado = pastaExecutavel + u"/cores.bin"_s;
    if (pastaUsuario.isEmpty() || pastaGravavel(pastaExecutavel))
        return aoLado;
    criarPastas(pastaUsuario);
    QString doJogador = pastaUsuario + u"/cores.bin"_s;
    copiarSeFaltar(aoLado, doJogador);
    return doJogador;
}

std::optional<FalhaArquivo> lerArquivoCores(const QString& caminho, RegistroCores& registro)
{
    int fd = abrirOuCriar(caminho);
    if (fd < 0) {
        const int erro = errno;
        // A theme that can be read but not written still loads; saves will report the failure.
        if (erro != EACCES && erro != EPERM && erro != EROFS)
            return falha(erro);
        fd = abrir(caminho, O_RDONLY);
        if (fd < 0)
            return falha(erro);
    }

    QByteArray bytes;
    const int erroLeitura = lerRegistro(fd, bytes);
    ::close(fd);
    if (erroLeitura != 0)
        return falha(erroLeitura);
    registro = desserializarRegistro(bytes);
    return std::nullopt;
}

std::optional<FalhaArquivo> gravarArquivoCores(const QString& caminho, const RegistroCores& registro)
{
    const int fd = abrirOuCriar(caminho);
    if (fd < 0)
        return falha(errno);

    // What a save cut short must put back: the file keeps the previous theme
    // until a save succeeds, never half of each.
    struct stat antes {};
    QByteArray anterior(tamanhoRegistro, '\0');
    ssize_t lidos = -1;
    if (::fstat(fd, &antes) == 0) {
        do
            lidos = ::pread(fd, anterior.data(), tamanhoRegistro, 0);
        while (lidos < 0 && errno == EINTR);
    }

    const QByteArray bytes = serializarRegistro(registro);
    ssize_t n;
    do
        n = ::pwrite(fd, bytes.constData(), static_cast<size_t>(bytes.size()), 0);
    while (n < 0 && errno == EINTR);
    // A short write means the device ran out of room before the record was whole.
    const int erroEscrita = n < 0 ? errno : (n < bytes.size() ? ENOSPC : 0);
    if (n > 0 && n < bytes.size() && lidos >= 0)
        desfazerEscritaCurta(fd, anterior.left(static_cast<int>(lidos)), antes.st_size, n);

    const int fechou = ::close(fd);
    const int erroFecho = fechou == 0 ? 0 : errno;
    if (erroEscrita != 0)
        return falha(erroEscrita);
    if (erroFecho != 0)
        return falha(erroFecho);
    return std::nullopt;
}
