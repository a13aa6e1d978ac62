// The words a screen reader says for a swatch's colour.
#include "theme/nome_cor.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Colours as cores.bin holds them, 0x00BBGGRR.
TEST(NomeDaCor, NomesComunsPelaMatizEPeloBrilho)
{
    const struct {
        Cor cor;
        QString nome;
    } casos[] = {
        // The default theme: five different words.
        {0x00FF0000, u"azul"_s},
        {0x0000FFFF, u"amarelo"_s},
        {0x000000FF, u"vermelho"_s},
        {0x00FFFFFF, u"branco"_s},
        {0x00000000, u"preto"_s},
        // Greys, by their lightness; a faint tint is still a grey.
        {0x00101010, u"preto"_s},
        {0x00404040, u"cinza escuro"_s},
        {0x00808080, u"cinza"_s},
        {0x00C0C0C0, u"cinza claro"_s},
        {0x00F0F0F0, u"branco"_s},
        {0x00808890, u"cinza"_s},
        // Round the circle.
        {0x0000A5FF, u"laranja"_s},
        {0x0000FF00, u"verde"_s},
        {0x00FFFF00, u"ciano"_s},
        {0x00FF0080, u"roxo"_s},
        {0x00FF00FF, u"magenta"_s},
        {0x008000FF, u"rosa"_s},
        {0x004000FF, u"vermelho"_s},
        // Dark and light.
        {0x00008000, u"verde escuro"_s},
        {0x00800000, u"azul escuro"_s},
        {0x00402010, u"azul escuro"_s},
        {0x00200000, u"azul muito escuro"_s},
        {0x00FFC080, u"azul claro"_s},
        {0x00FFE0E0, u"azul muito claro"_s},
        // A dark orange is brown and a dark magenta purple, with no "escuro" to add.
        {0x00336699, u"marrom"_s},
        {0x00004080, u"marrom"_s},
        {0x00800080, u"roxo"_s},
        // A dull colour.
        {0x00A08070, u"azul acinzentado"_s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(QString::number(c.cor, 16).toStdString());
        EXPECT_EQ(nomeDaCor(c.cor), c.nome);
    }
}

// The channels follow the name, so that two near colours are told apart.
TEST(NomeDaCor, ADescricaoDizOsTresCanais)
{
    EXPECT_EQ(descreverCor(0x00FF0000), u"azul: vermelho 0, verde 0, azul 255"_s);
    EXPECT_EQ(descreverCor(0x00336699), u"marrom: vermelho 153, verde 102, azul 51"_s);
    EXPECT_NE(descreverCor(0x00FF0000), descreverCor(0x00FE0000));
}

}  // namespace
