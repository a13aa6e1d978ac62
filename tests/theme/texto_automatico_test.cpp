#include "theme/texto_automatico.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

namespace {

TEST(Hls, ValoresConhecidosDoModelo)
{
    struct Caso {
        const char* nome;
        Cor cor;
        Hls esperado;
    };
    // Greys have no hue: only L and S = 0 are checked for them.
    const Caso casos[] = {
        {"azul puro", 0x00FF0000, {160, 120, 240}},  {"vermelho puro", 0x000000FF, {0, 120, 240}},
        {"verde puro", 0x0000FF00, {80, 120, 240}},  {"amarelo", 0x0000FFFF, {40, 120, 240}},
        {"ciano", 0x00FFFF00, {120, 120, 240}},      {"magenta", 0x00FF00FF, {200, 120, 240}},
        {"azul escuro", 0x00800000, {160, 60, 240}}, {"rosa claro", 0x008080FF, {0, 180, 240}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(rgbParaHls(c.cor), c.esperado);
    }
    for (Cor cinza : {0x00000000, 0x00808080, 0x00FFFFFF}) {
        const Hls hls = rgbParaHls(cinza);
        EXPECT_EQ(hls.s, 0) << std::hex << cinza;
    }
    EXPECT_EQ(rgbParaHls(0x00000000).l, 0);
    EXPECT_EQ(rgbParaHls(0x00FFFFFF).l, 240);
}

TEST(Hls, LuminanciaExtremaEBrancoOuPretoEmQualquerMatiz)
{
    for (int h : {0, 40, 80, 160, 239}) {
        for (int s : {0, 120, 240}) {
            SCOPED_TRACE(testing::Message() << "h " << h << " s " << s);
            EXPECT_EQ(hlsParaRgb({h, 240, s}), corBranca);
            EXPECT_EQ(hlsParaRgb({h, 0, s}), 0);
        }
    }
}

// A grey's channel is L * 255 / 240 with the fraction dropped, at any hue:
// worked out by hand where rounding would give one more.
TEST(Hls, CinzaDescartaAFracao)
{
    const std::pair<int, Cor> casos[] = {
        {8, 0x00080808},    // 8.5
        {60, 0x003F3F3F},   // 63.75
        {100, 0x006A6A6A},  // 106.25
        {120, 0x007F7F7F},  // 127.5
        {140, 0x00949494},  // 148.75
        {200, 0x00D4D4D4},  // 212.5
        {239, 0x00FDFDFD},  // 253.9375
    };
    for (const auto& [l, esperado] : casos) {
        for (int h : {0, 160}) {
            const Cor cinza = hlsParaRgb({h, l, 0});
            EXPECT_EQ(cinza, esperado) << "L " << l << " h " << h << ": " << std::hex << cinza << " instead of "
                                       << esperado;
        }
    }
}

TEST(Hls, IdaEVoltaDentroDeUmPorCanal)
{
    const Cor cores[] = {0x00000000, 0x00FFFFFF, 0x00808080, 0x00404040, 0x00C0C0C0, 0x00FF0000, 0x0000FF00,
                         0x000000FF, 0x0000FFFF, 0x00FFFF00, 0x00FF00FF, 0x00800000, 0x00000080, 0x00008000,
                         0x008080FF, 0x00FF8080, 0x0080FF80, 0x00F0F0F0, 0x00101010};
    for (Cor cor : cores) {
        const Cor volta = hlsParaRgb(rgbParaHls(cor));
        SCOPED_TRACE(testing::Message() << std::hex << cor << " -> " << volta);
        EXPECT_LE(std::abs(vermelho(volta) - vermelho(cor)), 1);
        EXPECT_LE(std::abs(verde(volta) - verde(cor)), 1);
        EXPECT_LE(std::abs(azul(volta) - azul(cor)), 1);
    }
}

// The text colours are worked out by hand from the model: a grey's channel is
// N * 255 / 240 with the fraction dropped (N = 140 gives 148.75, so 0x94), a
// coloured channel is rounded (m1 = 40 of 240 gives 42.5, so 0x2B).
TEST(CalcularCorTexto, LuminanciaEspelhadaEBrancaPertoDoMeio)
{
    struct Caso {
        int l;              // of the background
        int n;              // of the text, as the rule's table gives it
        Cor cinza;          // a grey background with that L
        Cor textoCinza;     // its text
        Cor colorida;       // a red-hued background with that L (S = 240)
        Cor textoColorido;  // its text
    };
    const Caso casos[] = {
        {0, 240, 0x00000000, 0x00FFFFFF, 0x00000000, 0x00FFFFFF},
        {60, 180, 0x00404040, 0x00BFBFBF, 0x0000007F, 0x008080FF},
        {100, 140, 0x006A6A6A, 0x00949494, 0x000000D4, 0x002B2BFF},
        {109, 131, 0x00747474, 0x008B8B8B, 0x000000E7, 0x001717FF},
        {110, 240, 0x00757575, 0x00FFFFFF, 0x000000E9, 0x00FFFFFF},
        {120, 240, 0x007F7F7F, 0x00FFFFFF, 0x000000FE, 0x00FFFFFF},
        {130, 240, 0x008A8A8A, 0x00FFFFFF, 0x001515FF, 0x00FFFFFF},
        {131, 109, 0x008B8B8B, 0x00737373, 0x001717FF, 0x000000E8},
        {180, 60, 0x00BFBFBF, 0x003F3F3F, 0x007F7FFF, 0x00000080},
        {240, 0, 0x00FFFFFF, 0x00000000, 0x00FFFFFF, 0x00000000},
    };
    for (const Caso& c : casos) {
        const std::pair<Cor, Cor> fundos[] = {{c.cinza, c.textoCinza}, {c.colorida, c.textoColorido}};
        for (const auto& [fundo, esperado] : fundos) {
            SCOPED_TRACE(testing::Message() << "L " << c.l << " fundo " << std::hex << fundo);
            const Hls hls = rgbParaHls(fundo);
            ASSERT_EQ(hls.l, c.l);
            const Cor texto = calcularCorTexto(fundo);
            EXPECT_EQ(texto, hlsParaRgb({hls.h, c.n, hls.s}));
            EXPECT_EQ(texto, esperado) << std::hex << texto << " instead of " << esperado;
        }
    }
}

TEST(CalcularCorTexto, CoresDeFundoTipicas)
{
    EXPECT_EQ(calcularCorTexto(0x00000000), corBranca);
    EXPECT_EQ(calcularCorTexto(0x00FFFFFF), 0);
    EXPECT_EQ(calcularCorTexto(0x00FF0000), corBranca);
    EXPECT_EQ(calcularCorTexto(0x000000FF), corBranca);

    // Dark blue: lightness mirrored, hue and saturation kept (a light blue, not a grey).
    const Hls fundo = rgbParaHls(0x00800000);
    const Hls texto = rgbParaHls(calcularCorTexto(0x00800000));
    EXPECT_EQ(texto.l, 240 - fundo.l);
    EXPECT_LE(std::abs(texto.h - fundo.h), 1);
    EXPECT_LE(std::abs(texto.s - fundo.s), 1);
    EXPECT_GT(azul(calcularCorTexto(0x00800000)), vermelho(calcularCorTexto(0x00800000)));
}

}  // namespace
