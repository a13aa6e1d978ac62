#include "net/hora.h"

#include <QLocale>

QString textoHora(float segundos, QChar separadorDecimal)
{
    // 'g' with 7 digits is the general form: shortest of fixed and exponent, zeros dropped.
    QString texto = QString::number(double(segundos), 'g', 7);
    texto.replace(u'.', separadorDecimal);
    return texto;
}

float segundosDesde(const QTime& hora)
{
    // Divided in double so the value is rounded to single precision once.
    return static_cast<float>(hora.msecsSinceStartOfDay() / 1000.0);
}

float RelogioSistema::segundosDesdeMeiaNoite() const
{
    return segundosDesde(QTime::currentTime());
}

QChar separadorDecimalDoSistema()
{
    const QString ponto = QLocale::system().decimalPoint();
    return ponto.isEmpty() ? QChar(u'.') : ponto.front();
}
