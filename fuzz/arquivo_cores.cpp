// cores.bin of any content: it loads, the load leaves it untouched, and a
// save rewrites only bytes 0 to 23.
#include "fuzz/apoio_fuzz.h"
#include "theme/arquivo_cores.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

const QString& caminho()
{
    static const QTemporaryDir pasta;
    static const QString arquivo = caminhoCores(pasta.path(), QString());
    return arquivo;
}

QByteArray conteudo()
{
    QFile f(caminho());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const QByteArray bytes = fuzz::bytesDe(dados, tamanho);
    {
        QFile f(caminho());
        fuzz::exigir(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size(),
                     "the test file is written");
    }
    RegistroCores registro{{7, 7, 7, 7, 7}, 7, 7};
    fuzz::exigir(!lerArquivoCores(caminho(), registro), "a readable file of any content loads");
    QByteArray lidos = bytes.left(tamanhoRegistro);
    lidos.append(tamanhoRegistro - lidos.size(), '\0');
    fuzz::exigir(serializarRegistro(registro) == lidos, "the record is the first 24 bytes, zeros for the missing");
    fuzz::exigir(conteudo() == bytes, "loading never changes the file");

    registro.cores[0] ^= 0x00123456;
    registro.doisCliques = static_cast<std::int16_t>(registro.doisCliques == 0);
    fuzz::exigir(!gravarArquivoCores(caminho(), registro), "the save succeeds");
    fuzz::exigir(conteudo() == serializarRegistro(registro) + bytes.mid(tamanhoRegistro),
                 "a save writes bytes 0 to 23 and keeps the rest");
    return 0;
}
