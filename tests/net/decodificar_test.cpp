#include "net/decodificar_corpo.h"
#include "tests/net/ajuda_net.h"

using namespace Qt::StringLiterals;

namespace {

struct CasoCharset {
    const char* nome;
    QByteArray contentType;
    QByteArray bytes;
    QString texto;
};

void PrintTo(const CasoCharset& caso, std::ostream* os)
{
    *os << caso.nome;
}

const CasoCharset casos[] = {
    {"utf-8", "text/plain; charset=utf-8", "S\xc3\xa3o Jos\xc3\xa9 \xe2\x82\xac", u"São José €"_s},
    {"sem charset", "text/plain", "S\xc3\xa3o Jos\xc3\xa9", u"São José"_s},
    {"sem Content-Type", "", "S\xc3\xa3o", u"São"_s},
    {"charset desconhecido", "text/plain; charset=klingon", "S\xc3\xa3o", u"São"_s},
    {"iso-8859-1", "text/plain; charset=ISO-8859-1", "S\xe3o Jos\xe9", u"São José"_s},
    {"latin1 entre aspas e maiusculas", "text/plain; CharSet=\"latin1\"", "S\xe3o", u"São"_s},
    {"iso-8859-1 guarda 0x80 como controle", "text/plain;charset=iso-8859-1", "\x80", QString(QChar(char16_t(0x80)))},
    {"windows-1252", "text/html; charset=windows-1252", "S\xe3o Jos\xe9 \x80 \x93x\x94 \x99", u"São José € “x” ™"_s},
    {"cp1252 com outro parametro antes", "text/plain; format=flowed; charset=cp1252", "\x85\x8a\x9f", u"…ŠŸ"_s},
    {"1252 bytes indefinidos", "text/plain; charset=windows-1252",
     "a\x81\x8d\x8f\x90\x9d"
     "b",
     u"a\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDb"_s},
    {"utf-8 invalido", "text/plain; charset=utf-8", "S\xe3o Jos\xc3\xa9 \xff\xfe fim",
     u"S\uFFFDo José \uFFFD\uFFFD fim"_s},
    {"utf-8 cortado no fim", "text/plain", "abc\xe2\x82", u"abc\uFFFD\uFFFD"_s},
    {"marca de ordem no inicio sai", "text/plain",
     "\xef\xbb\xbf"
     "abc",
     u"abc"_s},
    {"nulo no meio fica", "text/plain", QByteArray("a\0b", 3), u"a\0b"_s},
};

class DecodificarCorpo : public ::testing::TestWithParam<CasoCharset> {};

TEST_P(DecodificarCorpo, PeloCharsetDeclarado)
{
    EXPECT_EQ(decodificarCorpo(GetParam().bytes, GetParam().contentType), GetParam().texto);
}

INSTANTIATE_TEST_SUITE_P(Casos, DecodificarCorpo, ::testing::ValuesIn(casos));

class CharsetDaResposta : public TransporteTeste {};

// The transport decodes by the Content-Type that the answer itself carries.
TEST_F(CharsetDaResposta, TransporteUsaOContentTypeRecebido)
{
    for (const CasoCharset& caso : casos) {
        SCOPED_TRACE(caso.nome);
        servidor.responder(200, caso.bytes, caso.contentType);
        EXPECT_EQ(enviar(u"/x"_s), caso.texto);
    }
    EXPECT_TRUE(mensageiro.mensagens.isEmpty());
}

}  // namespace
