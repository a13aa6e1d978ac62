// The 24-byte record: any input reads, and writes back as its first 24 bytes.
#include "fuzz/apoio_fuzz.h"
#include "theme/arquivo_cores.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    const QByteArray bytes = fuzz::bytesDe(dados, tamanho);
    const RegistroCores registro = desserializarRegistro(bytes);
    QByteArray esperado = bytes.left(tamanhoRegistro);
    esperado.append(tamanhoRegistro - esperado.size(), '\0');
    fuzz::exigir(serializarRegistro(registro) == esperado,
                 "the record writes back as the bytes read, zeros for the missing");
    return 0;
}
