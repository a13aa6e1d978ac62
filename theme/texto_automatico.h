#pragma once

#include "common/cor.h"

// Hue, luminance and saturation on the 0 to 240 scale.
struct Hls {
    int h = 0;
    int l = 0;
    int s = 0;
    bool operator==(const Hls&) const = default;
};

Hls rgbParaHls(Cor cor);
Cor hlsParaRgb(Hls hls);

// The text colour for a background: lightness mirrored, white near the middle.
Cor calcularCorTexto(Cor fundo);
