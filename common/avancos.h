#pragma once

#include <QFontMetricsF>
#include <QStringView>

#include <vector>

// The advance of each UTF-16 unit as it is drawn, in 1/64 pixel (the unit
// Qt lays text out in, so that the sums are exact), with a bit set where the
// width depends on more than the unit alone: marks, controls, surrogates and
// the scripts that join or reorder, which the layout engine shapes. Filled
// as units are met.
class TabelaAvancos {
public:
    static constexpr quint16 formado = 0x8000;
    static constexpr quint16 avancoMaximo = 0x3FFF;

    explicit TabelaAvancos(const QFontMetricsF& medidas);

    // The units' advances added up (a shaped unit's bits included, which only
    // matter when `marcas` says no unit was shaped); `marcas` gathers the bits.
    quint64 somar(QStringView texto, quint16& marcas);
    // The advances without the bits: an estimate where a unit is shaped.
    quint64 estimar(QStringView texto) const;

private:
    static constexpr quint16 desconhecido = 0x4000;
    quint16 avancoDe(char16_t unidade) const;

    QFontMetricsF medidas_;
    std::vector<quint16> avancos_;
};
