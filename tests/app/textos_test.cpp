#include "app/textos.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QStringList linhas(const QString& texto)
{
    return texto.split(u"\r\n"_s);
}

TEST(Textos, HelpHasThirteenLinesWithThreeEmptyOnesAndNoFinalBreak)
{
    const QString ajuda = textos::mensagemAjuda();
    const QStringList l = linhas(ajuda);
    ASSERT_EQ(l.size(), 13);
    for (int i = 0; i < l.size(); ++i)
        EXPECT_EQ(l[i].isEmpty(), i == 3 || i == 6 || i == 9) << i;
    EXPECT_FALSE(ajuda.endsWith(u"\r\n"_s));
    EXPECT_FALSE(ajuda.contains(u'\n') && ajuda.count(u'\n') != ajuda.count(u"\r\n"_s));
    EXPECT_EQ(l[1], u"obrigatório. Exemplo: coluna1 marcada apenas , colunaX e coluna2 não aparecem."_s);
    EXPECT_EQ(l[0], u"Jogos marcados em azul:"_s);
    EXPECT_TRUE(l[12].startsWith(u"Se tiver selecionado 1 triplo pode estar errado"_s));
}

TEST(Textos, AboutNamesVersionAuthorAndContact)
{
    const QStringList l = linhas(textos::mensagemSobre());
    ASSERT_EQ(l.size(), 4);
    EXPECT_EQ(l[0], u"Quinvara v2.3"_s);
    EXPECT_TRUE(l[1].startsWith(u"autor: "_s));
    EXPECT_TRUE(l[2].startsWith(u"contato: "_s));
    EXPECT_FALSE(l[3].isEmpty());
}

TEST(Textos, LegendNoticeVersionAndCaption)
{
    const QStringList legenda = linhas(textos::legenda());
    ASSERT_EQ(legenda.size(), 13);
    EXPECT_EQ(legenda[0], u"Comandos:"_s);
    EXPECT_EQ(legenda[4], u"centro - marcação vermelha"_s);
    EXPECT_TRUE(legenda[5].isEmpty());
    EXPECT_TRUE(legenda[8].isEmpty());
    EXPECT_EQ(legenda[12], u"vermelho: tudo menos essa"_s);

    EXPECT_EQ(textos::avisoAtualizacao(), u"Atualizações dos bolões são feitas à noite, \r\n"
                                          u"de quarta a sábado, exceto se a caixa alterar a programação."_s);
    EXPECT_EQ(textos::rotuloVersao(), u"Quinvara 2.3"_s);
    EXPECT_TRUE(textos::tituloJanela().startsWith(u"Quinvara  "_s));
    EXPECT_GT(textos::tituloJanela().size(), 10);
}

}  // namespace
