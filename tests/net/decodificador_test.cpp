// The body decoded piece by piece, as the transport hands it over, against
// the whole body decoded at once.
#include "net/decodificar_corpo.h"
#include "tests/net/ajuda_net.h"

#include <QStringDecoder>

#include <string>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QByteArray utf8 = "text/plain; charset=utf-8";
const QByteArray latin1 = "text/plain; charset=ISO-8859-1";
const QByteArray cp1252 = "text/plain; charset=windows-1252";

// A text as its UTF-16 units, so that a message shows where a U+FFFD went.
std::string unidades(const QString& texto)
{
    std::string s;
    for (const QChar c : texto) {
        char u[8];
        std::snprintf(u, sizeof u, " %04X", unsigned(c.unicode()));
        s += u;
    }
    return s.empty() ? " (nothing)" : s;
}

std::string emHex(QByteArrayView bytes)
{
    std::string s;
    for (const char c : bytes) {
        char b[4];
        std::snprintf(b, sizeof b, " %02X", unsigned(static_cast<unsigned char>(c)));
        s += b;
    }
    return s;
}

// How UTF-8 is decoded: Qt's stateless decoder over the whole body at once.
QString utf8Inteiro(const QByteArray& bytes)
{
    QStringDecoder decodificador(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return decodificador.decode(bytes);
}

// `bytes` cut before each position in `cortes` (ascending).
QString emPedacos(const QByteArray& bytes, const QByteArray& contentType, const QList<qsizetype>& cortes,
                  qint64 anunciado)
{
    DecodificadorCorpo decodificador(contentType, anunciado);
    qsizetype desde = 0;
    for (const qsizetype corte : cortes) {
        decodificador.acrescentar(QByteArrayView(bytes).sliced(desde, corte - desde));
        desde = corte;
    }
    decodificador.acrescentar(QByteArrayView(bytes).sliced(desde));
    return decodificador.terminar();
}

struct CasoPedacos {
    const char* nome;
    QByteArray contentType;
    QByteArray bytes;
    bool ehUtf8;
};

void PrintTo(const CasoPedacos& caso, std::ostream* os)
{
    *os << caso.nome;
}

const CasoPedacos casosPedacos[] = {
    {"dois, tres e quatro bytes", utf8,
     "a\xc3\xa3"
     "b\xe2\x82\xac"
     "c\xf0\x9f\x98\x80"
     "d",
     true},
    {"sequencias seguidas", utf8, "\xc3\xa3\xe2\x82\xac\xf0\x9f\x98\x80\xc3\xa9", true},
    {"bytes invalidos", utf8,
     "a\xff"
     "b\xfe\x80\xbf"
     "c\xc3"
     "d\xe2\x82"
     "e",
     true},
    {"sobrelongas", utf8,
     "a\xc0\xaf"
     "b\xe0\x80\xaf"
     "c\xf0\x80\x80\xaf"
     "d",
     true},
    {"surrogates codificados", utf8,
     "a\xed\xa0\x80"
     "b\xed\xbf\xbf"
     "c\xed\x9f\xbf",
     true},
    {"alem de U+10FFFF", utf8,
     "a\xf4\x90\x80\x80"
     "b\xf5\x80\x80\x80"
     "c\xf4\x8f\xbf\xbf",
     true},
    {"sequencia interrompida por outra", utf8,
     "a\xe2\x82\xf0\x9f\x98\x80"
     "b\xe0\xe2\x82\xac"
     "c\xf0\xc3\xa3",
     true},
    {"continuacoes demais", utf8, "\xc3\xa3\xa3\xe2\x82\xac\x80\x80\x80\x80", true},
    {"cortada no fim, 3 de 4", utf8, "abc\xf0\x9f\x98", true},
    {"cortada no fim, 2 de 3, sem charset", "text/plain", "abc\xe2\x82", true},
    {"so o primeiro byte no fim, sem Content-Type", "", "abc\xf0", true},
    {"marca de ordem no inicio sai", utf8,
     "\xef\xbb\xbf"
     "a\xc3\xa3",
     true},
    {"marca de ordem depois do inicio fica", utf8,
     "a\xef\xbb\xbf"
     "b\xef\xbb\xbf",
     true},
    {"duas marcas no inicio, so a primeira sai", utf8,
     "\xef\xbb\xbf\xef\xbb\xbf"
     "a",
     true},
    {"marca incompleta no inicio", utf8,
     "\xef\xbb"
     "a",
     true},
    {"so uma marca incompleta", utf8, "\xef\xbb", true},
    {"iso-8859-1", latin1, "S\xe3o Jos\xe9 \x80\xc3\xa3\xff", false},
    {"windows-1252", cp1252, "S\xe3o \x80 \x81\x8d\x8f\x90\x9d \x93x\x94 \xc3\xa3\xff", false},
};

class PedacoAPedaco : public ::testing::TestWithParam<CasoPedacos> {};

// Cut anywhere, once, twice, or into single bytes, with and without a declared
// size, the pieces give the text of the whole body.
TEST_P(PedacoAPedaco, IgualAoCorpoInteiroEmQualquerCorte)
{
    const CasoPedacos& c = GetParam();
    const QString inteiro = decodificarCorpo(c.bytes, c.contentType);
    if (c.ehUtf8) {
        EXPECT_EQ(inteiro, utf8Inteiro(c.bytes)) << "whole:" << unidades(inteiro);
    }
    const qsizetype n = c.bytes.size();
    QList<QList<qsizetype>> cortes;
    for (qsizetype i = 0; i <= n; ++i)
        for (qsizetype j = i; j <= n; ++j)
            cortes.append(i == j ? QList<qsizetype>{i} : QList<qsizetype>{i, j});
    QList<qsizetype> cadaByte;
    for (qsizetype i = 1; i < n; ++i)
        cadaByte.append(i);
    cortes.append(cadaByte);
    for (const QList<qsizetype>& corte : cortes) {
        for (const qint64 anunciado : {qint64(n), qint64(-1)}) {
            const QString texto = emPedacos(c.bytes, c.contentType, corte, anunciado);
            if (texto == inteiro)
                continue;
            std::string onde;
            for (const qsizetype i : corte)
                onde += " " + std::to_string(i);
            ADD_FAILURE() << "cut before byte" << onde << " of" << emHex(c.bytes)
                          << (anunciado < 0 ? ", size not declared" : "") << "\n  in pieces:" << unidades(texto)
                          << "\n  whole:    " << unidades(inteiro);
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, PedacoAPedaco, ::testing::ValuesIn(casosPedacos));

// Every short string of the bytes where UTF-8 decoding turns (ASCII, each
// kind of continuation and leading byte, the order mark, bytes never valid),
// cut in every way into pieces.
TEST(PedacoAPedacoTodos, SequenciasCurtasEmTodosOsCortes)
{
    const QByteArray alfabeto = "\x41\x80\x9f\xbb\xbf\xc0\xc3\xe0\xed\xef\xf0\xf4\xff";
    QStringList falhas;
    for (int tamanho = 1; tamanho <= 4; ++tamanho) {
        QList<int> digitos(tamanho, 0);
        for (bool mais = true; mais && falhas.size() < 5;) {
            QByteArray bytes;
            for (const int d : digitos)
                bytes.append(alfabeto[d]);
            const QString inteiro = utf8Inteiro(bytes);
            // Bit k of `cortes` cuts before byte k + 1.
            for (int cortes = 0; cortes < (1 << (tamanho - 1)); ++cortes) {
                QList<qsizetype> posicoes;
                for (int k = 0; k + 1 < tamanho; ++k)
                    if (cortes & (1 << k))
                        posicoes.append(k + 1);
                const QString texto = emPedacos(bytes, utf8, posicoes, cortes % 3 == 0 ? -1 : tamanho);
                if (texto != inteiro) {
                    falhas.append(QString::fromStdString(emHex(bytes) + " cuts " + std::to_string(cortes) + ":"
                                                         + unidades(texto) + " against" + unidades(inteiro)));
                    break;
                }
            }
            int k = 0;
            while (k < tamanho && ++digitos[k] == alfabeto.size())
                digitos[k++] = 0;
            mais = k < tamanho;
        }
    }
    EXPECT_TRUE(falhas.isEmpty()) << falhas.join(u'\n').toStdString();
}

// The text keeps little room beyond itself: a body of characters of three
// bytes leaves two thirds of its declared size unused, and an answer of no
// declared size leaves what its last doubling gave.
TEST(PedacoAPedacoEspaco, SobraDevolvida)
{
    struct Caso {
        const char* nome;
        QByteArray bytes;
        bool anunciada;
    };
    const Caso casos[] = {
        {"ascii, anunciada", QByteArray(30000, 'a'), true},
        {"tres bytes por caractere, anunciada", QByteArray("\xe2\x82\xac").repeated(10000), true},
        {"tres bytes por caractere, sem tamanho", QByteArray("\xe2\x82\xac").repeated(10000), false},
        {"ascii sem tamanho", QByteArray(33000, 'a'), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        DecodificadorCorpo decodificador(utf8, c.anunciada ? c.bytes.size() : -1);
        for (qsizetype i = 0; i < c.bytes.size(); i += 1000)
            decodificador.acrescentar(QByteArrayView(c.bytes).sliced(i, std::min<qsizetype>(1000, c.bytes.size() - i)));
        const QString texto = decodificador.terminar();
        EXPECT_EQ(texto, utf8Inteiro(c.bytes));
        EXPECT_LE(texto.capacity() - texto.size(), texto.capacity() / 8)
            << texto.size() << " units held in room for " << texto.capacity();
    }
}

class PedacosNoFio : public TransporteTeste {};

// A body that arrives in pieces cut inside its sequences arrives exactly,
// decoded by the Content-Type of the answer, with or without a declared size.
TEST_F(PedacosNoFio, CorpoEmPedacosChegaExato)
{
    struct Caso {
        const char* nome;
        QByteArray contentType;
        QList<QByteArray> pedacos;
        bool semTamanho;
        QString texto;
    };
    const QList<QByteArray> utf8Cortado = {"\xef",
                                           "\xbb\xbf"
                                           "S\xc3",
                                           "\xa3o Jos\xc3",
                                           "\xa9 \xe2",
                                           "\x82",
                                           "\xac \xf0\x9f",
                                           "\x98",
                                           "\x80 a\xef\xbb",
                                           "\xbf"
                                           "b \xff\xed\xa0",
                                           "\x80 \xe2\x82"};
    const QString utf8Texto = u"São José € 😀 a\uFEFFb \uFFFD\uFFFD\uFFFD\uFFFD \uFFFD\uFFFD"_s;
    const Caso casos[] = {
        {"utf-8 com tamanho", utf8, utf8Cortado, false, utf8Texto},
        {"utf-8 sem tamanho", "text/plain", utf8Cortado, true, utf8Texto},
        {"iso-8859-1", latin1, {"S\xe3", "o Jos\xe9", " \xa3"}, false, u"São José £"_s},
        {"windows-1252", cp1252, {"\x93", "x\x94 \x80", "\x81"}, true, u"“x” €\uFFFD"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ServidorBruto::Resposta r;
        r.contentType = c.contentType;
        r.corpo = c.pedacos.first();
        qint64 tamanho = 0;
        for (const QByteArray& p : c.pedacos)
            tamanho += p.size();
        if (c.semTamanho)
            r.semTamanho = true;
        else
            r.tamanhoAnunciado = tamanho;
        // A pause between pieces, so that each reaches the client by itself.
        r.maisCorpo = [pedacos = c.pedacos, proximo = qsizetype(1)]() mutable {
            if (proximo >= pedacos.size())
                return QByteArray();
            std::this_thread::sleep_for(5ms);
            return pedacos[proximo++];
        };
        servidor.responder(r);
        const QString texto = enviar(u"/x"_s);
        EXPECT_EQ(texto, c.texto) << "arrived:" << unidades(texto) << "\nsent:   " << unidades(c.texto);
    }
    EXPECT_TRUE(mensageiro.mensagens.isEmpty());
}

// The body of a redirect that is followed is not part of the answer, nor is
// its Content-Type the one the answer is decoded by.
TEST_F(PedacosNoFio, SoOCorpoDaRespostaFinal)
{
    servidor.responderCom([](const ServidorBruto::Pedido& p) {
        ServidorBruto::Resposta r;
        if (p.linha.startsWith("GET /velho ")) {
            r.status = 302;
            r.corpo = "movido para \xe0 nova";
            r.contentType = latin1;
            r.cabecalhosExtra = {{"Location", "/novo"}};
        } else {
            r.corpo = "S\xc3\xa3o Jos\xc3\xa9";
            r.contentType = "text/plain";
        }
        return r;
    });
    const QString texto = enviar(u"/velho"_s);
    EXPECT_EQ(texto, u"São José"_s) << unidades(texto);
    EXPECT_TRUE(mensageiro.mensagens.isEmpty());
}

}  // namespace
