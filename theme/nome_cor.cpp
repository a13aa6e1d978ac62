#include "theme/nome_cor.h"

#include "theme/texto_automatico.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Below this spread of the channels (of 255) the eye sees a grey.
constexpr int cromaMinima = 24;

// The common names round the circle, by the hue's upper bound in degrees.
struct Faixa {
    int ate;
    const char16_t* nome;
};
constexpr Faixa faixas[] = {
    {15, u"vermelho"}, {45, u"laranja"}, {70, u"amarelo"},  {165, u"verde"}, {195, u"ciano"},
    {255, u"azul"},    {285, u"roxo"},   {320, u"magenta"}, {345, u"rosa"},  {361, u"vermelho"},
};

QString nomeDoCinza(int l)
{
    if (l <= 20)
        return u"preto"_s;
    if (l >= 220)
        return u"branco"_s;
    if (l < 80)
        return u"cinza escuro"_s;
    if (l > 160)
        return u"cinza claro"_s;
    return u"cinza"_s;
}

}  // namespace

QString nomeDaCor(Cor cor)
{
    const int r = vermelho(cor), g = verde(cor), b = azul(cor);
    const int croma = std::max({r, g, b}) - std::min({r, g, b});
    const Hls hls = rgbParaHls(cor);
    if (croma < cromaMinima)
        return nomeDoCinza(hls.l);

    const int graus = hls.h * 360 / 240;
    QString nome;
    for (const Faixa& f : faixas) {
        if (graus < f.ate) {
            nome = QString::fromUtf16(f.nome);
            break;
        }
    }
    // A dark orange is what people call brown, a dark magenta purple: their darkness is in the name.
    const bool escuroNoNome = hls.l < 100 && (nome == u"laranja"_s || nome == u"magenta"_s);
    if (escuroNoNome)
        nome = nome == u"laranja"_s ? u"marrom"_s : u"roxo"_s;

    if (hls.l < 30)
        nome += u" muito escuro"_s;
    else if (hls.l < 80 && !escuroNoNome)
        nome += u" escuro"_s;
    else if (hls.l > 210)
        nome += u" muito claro"_s;
    else if (hls.l > 160)
        nome += u" claro"_s;
    if (hls.s < 80)
        nome += u" acinzentado"_s;
    return nome;
}

QString descreverCor(Cor cor)
{
    return nomeDaCor(cor) + u": vermelho "_s + QString::number(vermelho(cor)) + u", verde "_s
           + QString::number(verde(cor)) + u", azul "_s + QString::number(azul(cor));
}
