#include "theme/arquivo_cores.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

}  // namespace

QByteArray serializarRegistro(const RegistroCores& registro)
{
    QByteArray bytes(tamanhoRegistro, '\0');
    for (int i = 0; i < 5; ++i)
        escrever32(bytes.data() + 4 * i, registro.cores[static_cast<std::size_t>(i)]);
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

QString caminhoCores(const QString& pastaExecutavel)
{
    return pastaExecutavel + u"/cores.bin"_s;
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

    QByteArray bytes(tamanhoRegistro, '\0');
    qsizetype lidos = 0;
    while (lidos < tamanhoRegistro) {
        const ssize_t n = ::pread(fd, bytes.data() + lidos, static_cast<size_t>(tamanhoRegistro - lidos),
                                  static_cast<off_t>(lidos));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int erro = errno;
            ::close(fd);
            return falha(erro);
        }
        if (n == 0)
            break;
        lidos += n;
    }
    ::close(fd);
    bytes.truncate(lidos);
    registro = desserializarRegistro(bytes);
    return std::nullopt;
}

std::optional<FalhaArquivo> gravarArquivoCores(const QString& caminho, const RegistroCores& registro)
{
    const int fd = abrirOuCriar(caminho);
    if (fd < 0)
        return falha(errno);

    const QByteArray bytes = serializarRegistro(registro);
    ssize_t n;
    do
        n = ::pwrite(fd, bytes.constData(), static_cast<size_t>(bytes.size()), 0);
    while (n < 0 && errno == EINTR);
    // A short write means the device ran out of room before the record was whole.
    const int erroEscrita = n < 0 ? errno : (n < bytes.size() ? ENOSPC : 0);

    const int fechou = ::close(fd);
    const int erroFecho = fechou == 0 ? 0 : errno;
    if (erroEscrita != 0)
        return falha(erroEscrita);
    if (erroFecho != 0)
        return falha(erroFecho);
    return std::nullopt;
}
