// A theme whose mark colours are equal, or white: what the player's mouse
// releases leave on the real board, and the pick text the search then sends.
#include "tests/app/janela_teste.h"
#include "tests/app/vista_apoio.h"

#include "app/programa.h"

#include "common/caixa_cor.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr Cor azul = 0x00FF0000;
constexpr Cor amarelo = 0x0000FFFF;
constexpr Cor vermelho = 0x000000FF;
constexpr Cor branco = corBranca;

// One thing the player does on row 0.
struct Passo {
    enum Tipo { Soltar, DuploCliqueNoNome } tipo;
    int coluna;  // 0, 1, 2: Picture1, Picture2, Picture3
    Qt::MouseButton botao;
};
Passo soltar(int coluna, Qt::MouseButton botao)
{
    return {Passo::Soltar, coluna, botao};
}
const Passo duploClique{Passo::DuploCliqueNoNome, 0, Qt::LeftButton};

const QString vazia = u"CRLF"_s;

struct Caso {
    const char* nome;
    std::array<Cor, 3> marcas;  // secos, pelo menos, contra
    bool check2;
    std::vector<Passo> passos;
    std::array<Cor, 3> linha0;  // the boxes of row 0 afterwards
    QString palpites;           // the pick text the search sends
};

const Caso casos[] = {
    {"secos = contra: a Contra mark is written R",
     {azul, amarelo, azul},
     false,
     {soltar(0, Qt::MiddleButton)},
     {azul, branco, branco},
     u"1R"_s + vazia + vazia.repeated(13)},
    {"secos = contra: a left release on a Contra mark reads it as Seco and clears it",
     {azul, amarelo, azul},
     false,
     {soltar(0, Qt::MiddleButton), soltar(0, Qt::LeftButton)},
     {branco, branco, branco},
     vazia.repeated(14)},
    {"secos = contra: Seco marks are written R",
     {azul, amarelo, azul},
     false,
     {soltar(0, Qt::LeftButton), soltar(1, Qt::LeftButton)},
     {azul, azul, branco},
     u"1RXR"_s + vazia + vazia.repeated(13)},
    {"secos = contra: a double click on a Contra row clears it",
     {azul, amarelo, azul},
     false,
     {soltar(0, Qt::MiddleButton), duploClique},
     {branco, branco, branco},
     vazia.repeated(14)},
    {"pelo menos = contra: a PeloMenos mark is written R",
     {azul, vermelho, vermelho},
     false,
     {soltar(1, Qt::RightButton)},
     {branco, vermelho, branco},
     u"XR"_s + vazia + vazia.repeated(13)},
    {"pelo menos = contra: a middle release reads the PeloMenos mark as Contra",
     {azul, vermelho, vermelho},
     false,
     {soltar(1, Qt::RightButton), soltar(1, Qt::MiddleButton)},
     {branco, branco, branco},
     vazia.repeated(14)},
    {"secos = contra, Check2 ticked: a left release reads the right button's Contra as Seco",
     {azul, amarelo, azul},
     true,
     {soltar(2, Qt::RightButton), soltar(2, Qt::LeftButton)},
     {branco, branco, branco},
     vazia.repeated(14)},
    {"secos = pelo menos: a Seco mark is written A",
     {amarelo, amarelo, vermelho},
     false,
     {soltar(2, Qt::LeftButton)},
     {branco, branco, amarelo},
     u"2A"_s + vazia + vazia.repeated(13)},
    {"secos = pelo menos: a right release reads a Seco as PeloMenos and clears that box alone",
     {amarelo, amarelo, vermelho},
     false,
     {soltar(0, Qt::LeftButton), soltar(1, Qt::LeftButton), soltar(1, Qt::RightButton)},
     {amarelo, branco, branco},
     u"1A"_s + vazia + vazia.repeated(13)},
    {"all three equal: every mark is written R",
     {vermelho, vermelho, vermelho},
     false,
     {soltar(0, Qt::LeftButton), soltar(2, Qt::LeftButton)},
     {vermelho, branco, vermelho},
     u"1R2R"_s + vazia + vazia.repeated(13)},
    {"secos white: a left release leaves the box white, every white box is written as Seco",
     {branco, amarelo, vermelho},
     false,
     {soltar(0, Qt::LeftButton)},
     {branco, branco, branco},
     (u"1,X,2,"_s + vazia).repeated(14)},
    {"secos white: a left release on an unmarked box reads it as Seco and leaves the row alone",
     {branco, amarelo, vermelho},
     false,
     {soltar(1, Qt::RightButton), soltar(0, Qt::LeftButton)},
     {branco, amarelo, branco},
     u"1,XA2,"_s + vazia + (u"1,X,2,"_s + vazia).repeated(13)},
    {"contra white: a middle release on an unmarked box reads it as Contra and leaves the row alone",
     {azul, amarelo, branco},
     false,
     {soltar(1, Qt::RightButton), soltar(0, Qt::MiddleButton)},
     {branco, amarelo, branco},
     u"1RXA2R"_s + vazia + (u"1RXR2R"_s + vazia).repeated(13)},
    {"contra white: a middle release never shows a mark, every white box is written R",
     {azul, amarelo, branco},
     false,
     {soltar(2, Qt::MiddleButton)},
     {branco, branco, branco},
     (u"1RXR2R"_s + vazia).repeated(14)},
    {"pelo menos and secos white: A comes before the comma",
     {branco, branco, vermelho},
     false,
     {soltar(1, Qt::MiddleButton)},
     {branco, vermelho, branco},
     u"1AXR2A"_s + vazia + (u"1AXA2A"_s + vazia).repeated(13)},
};

// The value of mat in the pool-search request line.
QString palpitesDoPedido(const QByteArray& linha)
{
    const qsizetype inicio = linha.indexOf("&mat=");
    const qsizetype fim = linha.indexOf("&user=");
    if (inicio < 0 || fim < inicio)
        return u"(no mat in "_s + QString::fromLatin1(linha) + u")"_s;
    return QUrl::fromPercentEncoding(linha.mid(inicio + 5, fim - inicio - 5));
}

TEST(CoresIguaisNaJanela, MarcasEPalpitesPelosCliquesReais)
{
    prepararAplicacao();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        JanelaTeste t;
        gravarCores(t.pasta.path(), {c.marcas[0], c.marcas[1], c.marcas[2], branco, 0x00000000});
        t.servidor.responderCom([](const ServidorBruto::Pedido& p) {
            ServidorBruto::Resposta r;
            r.corpo = p.linha.startsWith("GET /menupc") ? concursoDeTeste() : QByteArray("sem resultados");
            return r;
        });
        ASSERT_TRUE(t.iniciarComoEsta());
        Form1& j = *t.janela;
        ASSERT_TRUE(mostrarEEsperar(&j));
        j.Check2->setChecked(c.check2);

        const std::array<CaixaCor*, 3> caixas{j.Picture1[0], j.Picture2[0], j.Picture3[0]};
        for (const Passo& p : c.passos) {
            if (p.tipo == Passo::Soltar)
                QTest::mouseClick(caixas[static_cast<std::size_t>(p.coluna)], p.botao);
            else
                QTest::mouseDClick(j.Label1[0], Qt::LeftButton);
        }
        const std::array<Cor, 3> linha0{caixas[0]->cor(), caixas[1]->cor(), caixas[2]->cor()};
        EXPECT_EQ(linha0, c.linha0) << "boxes of row 0";
        // What is painted, not only what the boxes hold.
        for (std::size_t k = 0; k < 3; ++k) {
            const QImage imagem = caixas[k]->grab().toImage();
            EXPECT_EQ(QColor(imagem.pixel(imagem.rect().center())), qcor(c.linha0[k])) << "box " << k << " as painted";
        }
        for (int linha = 1; linha < 14; ++linha)
            EXPECT_EQ(j.Picture1[linha]->cor(), branco) << "row " << linha << " was touched";

        QTest::mouseClick(j.Command1, Qt::LeftButton);
        ASSERT_GE(t.servidor.quantidade(), 2) << "no pool search was sent";
        EXPECT_EQ(palpitesDoPedido(t.servidor.pedidos().last().linha), c.palpites) << "pick text on the wire";
    }
}

}  // namespace
