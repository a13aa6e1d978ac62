#pragma once

#include <QString>

// idInstalacao: a signed 32-bit number in decimal that stays the same for an
// installation, derived from the machine's id and the executable's folder.
QString idInstalacao(const QString& idMaquina, const QString& pastaExecutavel);

// Reads /etc/machine-id (or /var/lib/dbus/machine-id); empty when neither exists.
QString lerIdMaquina();
