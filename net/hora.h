#pragma once

#include "common/relogio.h"

#include <QChar>
#include <QString>
#include <QTime>

// The general single-to-text conversion: at most 7 significant digits, no
// thousands separator, trailing zeros dropped, no separator when whole.
QString textoHora(float segundos, QChar separadorDecimal);

float segundosDesde(const QTime& hora);

// The real clock, read from the system's local time.
class RelogioSistema final : public Relogio {
public:
    float segundosDesdeMeiaNoite() const override;
};

// The decimal separator of the user's regional settings.
QChar separadorDecimalDoSistema();
