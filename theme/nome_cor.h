#pragma once

#include "common/cor.h"

#include <QString>

// A colour in words a screen reader says well: its nearest common name and
// then its three channels, e.g. "azul escuro: vermelho 16, verde 32, azul 64".
// The name alone tells colours apart only roughly; the channels say exactly
// which one it is.
QString descreverCor(Cor cor);
// The name alone ("azul", "cinza claro", "marrom", …).
QString nomeDaCor(Cor cor);
