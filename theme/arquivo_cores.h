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

// Where cores.bin lives, decided once at start-up. Beside the executable (its
// folder followed by "/cores.bin") when the player may create files in that
// folder, as in a per-user install; otherwise in the player's own folder
// `pastaUsuario`, made if missing (mode 0700). A cores.bin that stands beside
// the executable (never a link) gives the player's file its first 24 bytes when
// that file is made, so a folder that turned read-only keeps the theme. With no
// player's folder, beside the executable.
QString caminhoCores(const QString& pastaExecutavel, const QString& pastaUsuario);

// Opens for reading and writing, creating an empty file when missing, reads record 1.
// On failure the record is left as it was and the failure is returned. Neither
// this nor the write goes through a link named cores.bin: it fails (ELOOP) and
// the link and whatever it points at are left alone.
std::optional<FalhaArquivo> lerArquivoCores(const QString& caminho, RegistroCores& registro);
// Writes the 24 bytes at offset 0 in one checked write; never shortens the file.
std::optional<FalhaArquivo> gravarArquivoCores(const QString& caminho, const RegistroCores& registro);
