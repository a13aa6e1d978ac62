#include "search/listagem.h"

#include "tests/common/impressao_qt.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

TEST(Listagem, RegraDosResultados)
{
    struct Caso {
        QString resposta;
        bool semResultados;
        QStringList linhas;
        QString rotulo;
    };
    const Caso casos[] = {
        {u"sem resultados"_s, true, {}, u"sem resultados"_s},
        {u""_s, true, {}, u"sem resultados"_s},
        {u"sem resultados\r\n"_s, false, {u"sem resultados"_s}, u"1 resultado"_s},
        {u"Sem resultados"_s, false, {u"Sem resultados"_s}, u"1 resultado"_s},
        {u" sem resultados"_s, false, {u" sem resultados"_s}, u"1 resultado"_s},
        {u"a;1\r\nb;2\r\n"_s, false, {u"a;1"_s, u"b;2"_s}, u"2 resultados"_s},
        {u"a\r\nb"_s, false, {u"a"_s}, u"1 resultado"_s},
        {u"a\r\n\r\nb\r\n"_s, false, {u"a"_s, u""_s, u"b"_s}, u"3 resultados"_s},
        {u"  a  \r\n   \r\n"_s, false, {u"  a  "_s, u"   "_s}, u"2 resultados"_s},
        {u"\r\n"_s, false, {u""_s}, u"1 resultado"_s},
        {u"\r\r\n\n"_s, false, {u"\r"_s}, u"1 resultado"_s},
        {u"a\rb\r\nc\r"_s, false, {u"a\rb"_s}, u"1 resultado"_s},
        {u"fim\r"_s, false, {u"fim\r"_s}, u"1 resultado"_s},
        {u"uma linha só"_s, false, {u"uma linha só"_s}, u"1 resultado"_s},
        {u"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11"_s,
         false,
         {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s},
         u"10 resultados"_s},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.resposta.toStdString());
        const Listagem listagem = listarResultados(caso.resposta);
        EXPECT_EQ(listagem.semResultados, caso.semResultados);
        EXPECT_EQ(listagem.linhas.paraLista(), caso.linhas);
        EXPECT_EQ(listagem.rotulo, caso.rotulo);
    }
}

TEST(Listagem, LinhaDeLoterica)
{
    struct {
        QString linha;
        bool loterica;
    } const casos[] = {
        {u"Loterica Sorte;123"_s, true}, {u";"_s, true},      {u"fim;"_s, true}, {u""_s, false},
        {u"sem resultados"_s, false},    {u"a,b:c"_s, false},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(ehLinhaDeLoterica(caso.linha), caso.loterica) << caso.linha.toStdString();
}

// Both windows drop blank pieces; the ranking also spaces out the "    Inv" lines.
TEST(Listagem, LinhasDeDetalhesERanking)
{
    struct Caso {
        const char* nome;
        QString resposta;
        std::optional<QStringList> detalhes;
        std::optional<QStringList> ranking;
    };
    const Caso casos[] = {
        {"resposta vazia", u""_s, std::nullopt, std::nullopt},
        {"ultima linha sem CR LF fica", u"a\r\nb"_s, QStringList{u"a"_s, u"b"_s}, QStringList{u"a"_s, u"b"_s}},
        {"so CR LF e espacos da lista vazia", u"\r\n  \r\n\r\n "_s, QStringList{}, QStringList{}},
        {"espacos nas pontas mantidos", u"  loja;1  \r\n"_s, QStringList{u"  loja;1  "_s},
         QStringList{u"  loja;1  "_s}},
        {"so espacos contam como branco", u"\t\r\n \t "_s, QStringList{u"\t"_s, u" \t "_s},
         QStringList{u"\t"_s, u" \t "_s}},
        {"sem resultados e uma linha comum", u"sem resultados"_s, QStringList{u"sem resultados"_s},
         QStringList{u"sem resultados"_s}},
        {"so quatro espacos e Inv maiusculo", u"    Inv 1\r\n   Inv 3\r\n     Inv 5\r\n    inv\r\n    INV\r\nfim"_s,
         QStringList{u"    Inv 1"_s, u"   Inv 3"_s, u"     Inv 5"_s, u"    inv"_s, u"    INV"_s, u"fim"_s},
         QStringList{u"    Inv 1"_s, u""_s, u"   Inv 3"_s, u"     Inv 5"_s, u"    inv"_s, u"    INV"_s, u"fim"_s}},
        {"exatamente Inv", u"    Inv"_s, QStringList{u"    Inv"_s}, QStringList{u"    Inv"_s, u""_s}},
        {"ultima linha Inv sem CR LF", u"a\r\n    Inv x"_s, QStringList{u"a"_s, u"    Inv x"_s},
         QStringList{u"a"_s, u"    Inv x"_s, u""_s}},
        {"brancas somem mas a linha vazia do Inv fica", u"    Inv\r\n   \r\n\r\nb\r\n"_s,
         QStringList{u"    Inv"_s, u"b"_s}, QStringList{u"    Inv"_s, u""_s, u"b"_s}},
        {"Inv depois de outro texto nao conta", u"x    Inv\r\n\tInv"_s, QStringList{u"x    Inv"_s, u"\tInv"_s},
         QStringList{u"x    Inv"_s, u"\tInv"_s}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(linhasDetalhes(caso.resposta), caso.detalhes);
        EXPECT_EQ(linhasRanking(caso.resposta), caso.ranking);
    }
}

}  // namespace
