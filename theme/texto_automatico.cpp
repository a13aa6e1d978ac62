/*
 * Derives a readable text colour by converting the background to hue, luminance and saturation,
 * mirroring the luminance and converting back. The arithmetic is all integer, and most divisions
 * add half the divisor first so that they round to nearest.
 */
#include "theme/texto_automatico.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int hlsMax = 240;
constexpr int rgbMax = 255;
// Hue has no meaning for a grey; two thirds of the circle is the customary value.
constexpr int matizIndefinida = hlsMax * 2 / 3;

// One channel from the two magic values and the channel's hue, on the 0..hlsMax scale.
int canalDaMatiz(int m1, int m2, int matiz)
{
    // Callers shift a hue by at most a third of the circle, so one turn either way is enough.
    if (matiz < 0)
        matiz += hlsMax;
    if (matiz > hlsMax)
        matiz -= hlsMax;
    if (matiz < hlsMax / 6)
        return m1 + ((m2 - m1) * matiz + hlsMax / 12) / (hlsMax / 6);
    if (matiz < hlsMax / 2)
        return m2;
    if (matiz < hlsMax * 2 / 3)
        return m1 + ((m2 - m1) * (hlsMax * 2 / 3 - matiz) + hlsMax / 12) / (hlsMax / 6);
    return m1;
}

int paraRgb(int canal)
{
    return std::clamp((canal * rgbMax + hlsMax / 2) / hlsMax, 0, rgbMax);
}

}  // namespace

Hls rgbParaHls(Cor cor)
{
    const int r = vermelho(cor), g = verde(cor), b = azul(cor);
    const int maior = std::max({r, g, b});
    const int menor = std::min({r, g, b});
    const int soma = maior + menor;
    const int delta = maior - menor;

    Hls hls;
    hls.l = (soma * hlsMax + rgbMax) / (2 * rgbMax);
    if (delta == 0) {
        hls.h = matizIndefinida;
        return hls;
    }

    // Neither divisor can be zero here: channels that differ have a sum above 0 and below 510.
    if (hls.l <= hlsMax / 2)
        hls.s = (delta * hlsMax + soma / 2) / soma;
    else
        hls.s = (delta * hlsMax + (2 * rgbMax - soma) / 2) / (2 * rgbMax - soma);

    // Distance of each channel from the largest, in sixths of the circle.
    const auto distancia = [&](int canal) { return ((maior - canal) * (hlsMax / 6) + delta / 2) / delta; };
    const int dr = distancia(r), dg = distancia(g), db = distancia(b);
    if (r == maior)
        hls.h = db - dg;
    else if (g == maior)
        hls.h = hlsMax / 3 + dr - db;
    else
        hls.h = hlsMax * 2 / 3 + dg - dr;
    // Red 255, green 0, blue 128 gives 20 - 40 = -20, which becomes 220.
    if (hls.h < 0)
        hls.h += hlsMax;
    if (hls.h > hlsMax)
        hls.h -= hlsMax;
    return hls;
}

Cor hlsParaRgb(Hls hls)
{
    if (hls.s == 0) {
        const int cinza = std::clamp(hls.l * rgbMax / hlsMax, 0, rgbMax);
        return corRgb(cinza, cinza, cinza);
    }
    // m1 and m2 lie equally far from the luminance, so their sum is twice hls.l.
    const int m2 = hls.l <= hlsMax / 2 ? (hls.l * (hlsMax + hls.s) + hlsMax / 2) / hlsMax
                                       : hls.l + hls.s - (hls.l * hls.s + hlsMax / 2) / hlsMax;
    const int m1 = 2 * hls.l - m2;
    return corRgb(paraRgb(canalDaMatiz(m1, m2, hls.h + hlsMax / 3)), paraRgb(canalDaMatiz(m1, m2, hls.h)),
                  paraRgb(canalDaMatiz(m1, m2, hls.h - hlsMax / 3)));
}

Cor calcularCorTexto(Cor fundo)
{
    const Hls hls = rgbParaHls(fundo);
    // White (240) mirrors to 0, black text. Luminances 110 to 130 mirror to within 20 of
    // themselves, too close to read, so they take 240: a grey of 128 has luminance 120 and gets
    // white. At 240 both magic values are 240, so the result is white whatever the hue and
    // saturation.
    int n = std::abs(hls.l - hlsMax);
    if (std::abs(n - hls.l) <= 20)
        n = hlsMax;
    return hlsParaRgb({hls.h, n, hls.s});
}
