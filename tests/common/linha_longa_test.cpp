// Where a line too long to be laid out whole is cut into pieces: never
// through a character as the player sees it, whatever the script, so that
// no half of an emoji, a flag or a letter with its marks is drawn alone.
#include "common/avancos.h"
#include "common/fontes.h"
#include "common/linha_longa.h"

#include "tests/common/impressao_qt.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Long enough for several pieces, and no space anywhere to cut after.
QString longa(const QString& unidade)
{
    return unidade.repeated(int(3 * LinhaLonga::limite / unidade.size()));
}

std::vector<qsizetype> cortesDe(const QString& linha)
{
    registrarSubstitutosDeFonte();
    QImage dispositivo(10, 10, QImage::Format_ARGB32_Premultiplied);
    const QFont fonte = fonteSans(13.5);
    TabelaAvancos avancos{QFontMetricsF(fonte, &dispositivo)};
    return LinhaLonga(linha, fonte, &dispositivo, avancos).cortes();
}

TEST(LinhaLonga, CortaSoEntreCaracteresComoOJogadorOsVe)
{
    const struct {
        const char* nome;
        QString linha;
    } casos[] = {
        {"emoji, each a surrogate pair", longa(u"😀"_s)},
        {"emoji after a letter, so that a cut could fall inside a pair", u"a"_s + longa(u"😀"_s)},
        {"emoji with a skin tone", u"b"_s + longa(u"👍🏽"_s)},
        {"flags, pairs of regional letters", u"c"_s + longa(u"🇧🇷"_s)},
        {"sequences joined by ZWJ", longa(u"👨‍👩‍👧"_s)},
        {"letters under combining marks", longa(u"e\u0301\u0323"_s)},
        {"Arabic with its vowel marks, no space", longa(u"مَرْحَبًا"_s)},
        {"a space before a mark, which the mark belongs to", longa(u"ab \u0301cd"_s)},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const std::vector<qsizetype> cortes = cortesDe(caso.linha);
        ASSERT_GE(cortes.size(), 3u) << "the line must be cut into pieces";
        EXPECT_EQ(cortes.front(), 0);
        EXPECT_EQ(cortes.back(), caso.linha.size()) << "the pieces cover the line";
        QTextBoundaryFinder caracteres(QTextBoundaryFinder::Grapheme, caso.linha);
        for (std::size_t k = 1; k < cortes.size(); ++k) {
            ASSERT_GT(cortes[k], cortes[k - 1]);
            EXPECT_LE(cortes[k] - cortes[k - 1], 1024) << "a piece must stay small";
            caracteres.setPosition(cortes[k]);
            EXPECT_TRUE(caracteres.isAtBoundary())
                << "cut " << k << " at " << cortes[k] << " falls inside a character: U+"
                << QString::number(caso.linha.at(cortes[k] - 1).unicode(), 16).toStdString() << " | U+"
                << QString::number(caso.linha.at(cortes[k]).unicode(), 16).toStdString();
        }
    }
}

// One character longer than a piece (a letter under thousands of marks):
// it has to be cut somewhere, but the pieces stay small and no surrogate
// pair (here a mark outside the basic plane) is split.
TEST(LinhaLonga, UmCaractereMaiorQueUmPedacoEhCortadoSemPartirPares)
{
    const QString linha = u"x"_s + u"\U0001D167"_s.repeated(int(LinhaLonga::limite));
    const std::vector<qsizetype> cortes = cortesDe(linha);
    ASSERT_GE(cortes.size(), 3u);
    EXPECT_EQ(cortes.back(), linha.size());
    for (std::size_t k = 1; k + 1 < cortes.size(); ++k) {
        EXPECT_LE(cortes[k] - cortes[k - 1], 1024);
        EXPECT_FALSE(linha.at(cortes[k]).isLowSurrogate()) << "cut " << k << " splits a surrogate pair";
    }
}

}  // namespace
