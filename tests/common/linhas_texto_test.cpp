#include "common/texto.h"

#include "tests/common/impressao_qt.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString unidades(std::initializer_list<char16_t> us)
{
    QString texto;
    for (const char16_t u : us)
        texto.append(QChar{u});
    return texto;
}

// Exactly the explicit direction controls go, and exactly the control
// characters but TAB, and the line and paragraph separators, are drawn as
// pictures, one unit for one; their neighbours in the code charts, the
// other invisible characters and everything else stay.
TEST(TextoExibido, SoOsControlesDeDirecaoSaemEOsControlesViramFiguras)
{
    struct Caso {
        const char* nome;
        QString recebido;
        QString exibido;
    };
    const Caso casos[] = {
        {"sem controles", u"Loteria Boa Sorte;210008"_s, u"Loteria Boa Sorte;210008"_s},
        {"vazio", QString(), QString()},
        {"embutir e sobrepor", unidades({0x202A, u'a', 0x202B, u'b', 0x202C, u'c', 0x202D, u'd', 0x202E, u'e'}),
         u"abcde"_s},
        {"isolar", unidades({0x2066, u'1', 0x2067, u'2', 0x2068, u'3', 0x2069}), u"123"_s},
        {"marcas", unidades({0x200E, u'x', 0x200F, u'y', 0x061C}), u"xy"_s},
        {"so controles", unidades({0x202E, 0x202E, 0x2069}), QString()},
        {"vizinhos ficam", unidades({0x202F, 0x2065, 0x206A, 0x200D, 0x200B, 0x2060, 0x061B, 0x061D, 0x200C, 0x00A0}),
         unidades({0x202F, 0x2065, 0x206A, 0x200D, 0x200B, 0x2060, 0x061B, 0x061D, 0x200C, 0x00A0})},
        {"fora do plano basico intacto", unidades({0xD83D, 0x202E, 0xDE00}), unidades({0xD83D, 0xDE00})},
        {"o codigo da loja como veio", u"Loja\u202E;210008"_s, u"Loja;210008"_s},
        {"quebras de linha", u"a\nb\rc\u2028d\u2029e"_s, u"a\u240Ab\u240Dc\u2424d\u2424e"_s},
        {"o TAB fica", u"a\tb"_s, u"a\tb"_s},
        {"C0 inteiro", unidades({0x00, 0x01, 0x07, 0x08, 0x0B, 0x0C, 0x1B, 0x1F}),
         unidades({0x2400, 0x2401, 0x2407, 0x2408, 0x240B, 0x240C, 0x241B, 0x241F})},
        {"DEL e C1", unidades({u'a', 0x7F, 0x80, 0x85, 0x9F, 0xA0}),
         unidades({u'a', 0x2421, 0xFFFD, 0xFFFD, 0xFFFD, 0xA0})},
        {"controles e direcao juntos", u"\u202Ex\ny"_s, u"x\u240Ay"_s},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(textoExibido(caso.recebido), caso.exibido);
    }
}

// Lines as spans of one text read back as the lines they are, whatever they
// hold, and take one more line after any kind of end.
TEST(LinhasTexto, LinhasLidasDeVoltaComoEram)
{
    const QStringList listas[] = {
        {},
        {QString()},
        {u"a"_s, QString(), u"  b  "_s},
        {u"com\rcr"_s, u"com\nlf"_s, u"com\r\ncrlf"_s, u"fim\r"_s},
    };
    for (const QStringList& lista : listas) {
        SCOPED_TRACE(lista.join(u'|').toStdString());
        LinhasTexto linhas(lista);
        EXPECT_EQ(linhas.size(), lista.size());
        EXPECT_EQ(linhas.paraLista(), lista);
        linhas.acrescentar(u"mais uma"_s);
        EXPECT_EQ(linhas.paraLista(), lista + QStringList{u"mais uma"_s});
    }

    struct Resposta {
        const char* nome;
        QString texto;
        std::vector<qsizetype> limites;
        QStringList linhas;
    };
    const Resposta respostas[] = {
        {"pedaco depois do ultimo CR LF", u"a\r\nbb\r\nresto"_s, {0, 3, 7}, {u"a"_s, u"bb"_s}},
        {"uma linha sem CR LF", u"só"_s, {0, 4}, {u"só"_s}},
        {"linha vazia", u"\r\n\r\n"_s, {0, 2, 4}, {QString(), QString()}},
    };
    for (const Resposta& r : respostas) {
        SCOPED_TRACE(r.nome);
        LinhasTexto linhas(r.texto, r.limites);
        EXPECT_EQ(linhas.paraLista(), r.linhas);
        linhas.acrescentar(u"nova"_s);
        EXPECT_EQ(linhas.paraLista(), r.linhas + QStringList{u"nova"_s});
    }
}

}  // namespace
