#include "board/concurso.h"

#include "tests/common/impressao_qt.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString sep = u"\r\n\r\n"_s;

// A well-formed five-line block whose captions tell which block it was.
QString bloco(int k)
{
    return u"Casa%1\r\n%2\r\n%3\r\nFora%1\r\n%4"_s.arg(k).arg(10 + k).arg(20 + k).arg(30 + k);
}
QString blocos(int quantos)
{
    QStringList lista;
    for (int k = 0; k < quantos; ++k)
        lista << bloco(k);
    return lista.join(sep);
}

struct Esperado {
    int linha;
    LegendasLinha legendas;
};
// The captions that bloco(k) gives the row it lands in.
Esperado doBloco(int k, int linha)
{
    return {linha,
            {u"%1 %     Casa%2"_s.arg(10 + k).arg(k), QString::number(linha + 1),
             u"Fora%1     %2 %"_s.arg(k).arg(30 + k), u"%1 %"_s.arg(20 + k)}};
}

std::vector<Esperado> linhasDosBlocos(int quantas)
{
    std::vector<Esperado> linhas;
    for (int k = 0; k < quantas; ++k)
        linhas.push_back(doBloco(k, k));
    return linhas;
}

struct Caso {
    const char* nome;
    QString resposta;
    std::vector<Esperado> linhas;
    std::vector<int> intocadas;  // rows whose captions all stay as they were
};

const QString exemplo = u"A\r\n45\r\n30\r\nB\r\n25"_s;
const LegendasLinha legendasExemplo{u"45 %     A"_s, u"1"_s, u"B     25 %"_s, u"30 %"_s};

TEST(Concurso, LegendasDasLinhas)
{
    const Caso casos[] = {
        {"exemplo de um bloco", exemplo, {{0, legendasExemplo}}, {1, 13}},
        {"quatorze blocos", blocos(14), linhasDosBlocos(14), {}},
        {"separador depois de cada bloco", blocos(14) + sep, linhasDosBlocos(14), {}},
        {"dez blocos", blocos(10), linhasDosBlocos(10), {10, 11, 12, 13}},
        {"dezesseis blocos", blocos(16), linhasDosBlocos(14), {}},
        {"bloco de duas linhas", u"A\r\n45"_s, {{0, {u"45 %     A"_s, u"1"_s, {}, {}}}}, {}},
        {"bloco de tres linhas", u"A\r\n45\r\n30"_s, {{0, {u"45 %     A"_s, u"1"_s, {}, u"30 %"_s}}}, {}},
        {"bloco de quatro linhas", u"A\r\n45\r\n30\r\nB"_s, {{0, {u"45 %     A"_s, u"1"_s, {}, u"30 %"_s}}}, {}},
        {"linhas depois da quinta ignoradas", exemplo + u"\r\nextra\r\nmais"_s, {{0, legendasExemplo}}, {}},
        {"nada aparado nem convertido",
         u" A \r\n45,5\r\n 30\r\nB \r\n25.5 "_s,
         {{0, {u"45,5 %      A "_s, u"1"_s, u"B      25.5  %"_s, u" 30 %"_s}}},
         {}},
        {"separador no inicio", sep + exemplo, {{1, {u"45 %     A"_s, u"2"_s, u"B     25 %"_s, u"30 %"_s}}}, {0}},
        {"tres CR LF seguidos",
         exemplo + u"\r\n\r\n\r\n"_s + u"C\r\n50\r\n20\r\nD\r\n35"_s,
         {{0, legendasExemplo}, {1, {u"C %     "_s, u"2"_s, u"20     D %"_s, u"50 %"_s}}},
         {2}},
        {"bloco sem CR LF pulado sem mover os seguintes",
         bloco(0) + sep + u"solto"_s + sep + sep + bloco(3),
         {doBloco(0, 0), doBloco(3, 3)},
         {1, 2, 4}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const auto legendas = carregarConcurso(caso.resposta);
        for (const Esperado& e : caso.linhas) {
            SCOPED_TRACE(e.linha);
            const LegendasLinha& l = legendas.at(static_cast<std::size_t>(e.linha));
            EXPECT_EQ(l.label1, e.legendas.label1);
            EXPECT_EQ(l.label3, e.legendas.label3);
            EXPECT_EQ(l.label2, e.legendas.label2);
            EXPECT_EQ(l.label6, e.legendas.label6);
        }
        for (int linha : caso.intocadas) {
            SCOPED_TRACE(linha);
            const LegendasLinha& l = legendas.at(static_cast<std::size_t>(linha));
            EXPECT_FALSE(l.label1 || l.label2 || l.label3 || l.label6);
        }
    }
}

// What a screen reader reads of each caption: from the home team to the
// away team, each share beside its own team, set exactly when the caption
// is, from the same lines (a shifted block reads as shifted as it shows).
TEST(Concurso, LeiturasDasLegendasNaOrdemDoJogo)
{
    using Texto = std::optional<QString>;
    const struct {
        const char* nome;
        QString resposta;
        Texto leitura1, leitura6, leitura2;
        QString time1, time2;
    } casos[] = {
        {"bloco inteiro", exemplo, u"A, 45 %"_s, u"empate, 30 %"_s, u"25 %, B"_s, u"A"_s, u"B"_s},
        {"duas linhas", u"A\r\n45"_s, u"A, 45 %"_s, {}, {}, u"A"_s, {}},
        {"tres linhas", u"A\r\n45\r\n30"_s, u"A, 45 %"_s, u"empate, 30 %"_s, {}, u"A"_s, {}},
        {"quatro linhas: sem a porcentagem de fora",
         u"A\r\n45\r\n30\r\nB"_s,
         u"A, 45 %"_s,
         u"empate, 30 %"_s,
         {},
         u"A"_s,
         {}},
        {"deslocado por um CR LF a mais", u"\r\nC\r\n50\r\n20\r\nD"_s, u", C %"_s, u"empate, 50 %"_s, u"D %, 20"_s,
         QString(), u"20"_s},
        {"sem CR LF: nada", u"solto"_s, {}, {}, {}, {}, {}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const LeituraLinha l = lerConcurso(caso.resposta).at(0);
        const LegendasLinha legendas = carregarConcurso(caso.resposta).at(0);
        EXPECT_EQ(l.label1, caso.leitura1);
        EXPECT_EQ(l.label6, caso.leitura6);
        EXPECT_EQ(l.label2, caso.leitura2);
        EXPECT_EQ(l.time1, caso.time1);
        EXPECT_EQ(l.time2, caso.time2);
        EXPECT_EQ(l.label1.has_value(), legendas.label1.has_value());
        EXPECT_EQ(l.label6.has_value(), legendas.label6.has_value());
        EXPECT_EQ(l.label2.has_value(), legendas.label2.has_value());
    }
}

TEST(Concurso, ReconheceAResposta)
{
    struct {
        QString resposta;
        bool concurso;
    } const casos[] = {
        {u""_s, false},         {u"falha"_s, false},   {u"a\r\nb\r\n"_s, false},
        {u"\r\r\n\n"_s, false}, {u"\r\n\r\n"_s, true}, {exemplo + sep + exemplo, true},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(ehConcurso(caso.resposta), caso.concurso) << caso.resposta.toStdString();
}

}  // namespace
