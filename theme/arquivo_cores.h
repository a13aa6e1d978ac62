#pragma once

#include "theme/tema.h"

#include <QByteArray>
#include <QString>

#include <optional>

inline constexpr int tamanhoRegistro = 24;

QByteArray serializarRegistro(const RegistroCores& registro);
// Missing bytes of a short input read as zero; bytes after 23 are ignored.
RegistroCores desserializarRegistro(const QByteArray& bytes);

struct FalhaArquivo {
    int codigo = 0;     // the system's error number
    QString descricao;  // its text
};

// The executable's folder followed by "/cores.bin".
QString caminhoCores(const QString& pastaExecutavel);

// Opens for reading and writing, creating an empty file when missing, reads record 1.
// On failure the record is left as it was and the failure is returned. Neither
// this nor the write goes through a link named cores.bin: it fails (ELOOP) and
// the link and whatever it points at are left alone.
std::optional<FalhaArquivo> lerArquivoCores(const QString& caminho, RegistroCores& registro);
// Writes the 24 bytes at offset 0 in one checked write; never shortens the file.
std::optional<FalhaArquivo> gravarArquivoCores(const QString& caminho, const RegistroCores& registro);
