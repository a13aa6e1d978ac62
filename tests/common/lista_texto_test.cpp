#include "common/fontes.h"
#include "common/lista_texto.h"

#include "tests/common/impressao_qt.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStringListModel>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QSize tamanhoDaLista(320, 160);

// Qt's own list with every row laid out on its own, each as wide as it is
// drawn: what the player must be able to scroll to.
class ListaDeReferencia {
public:
    ListaDeReferencia(const QStringList& linhas, QFont fonte)
    {
        fonte.setKerning(false);
        vista.setFont(fonte);
        vista.setTextElideMode(Qt::ElideNone);
        vista.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        vista.setModel(&modelo);
        modelo.setStringList(linhas);
        vista.resize(tamanhoDaLista);
        vista.show();
    }
    QStringListModel modelo;
    QListView vista;
};

void assentar(QWidget& janela)
{
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&janela));
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// What the list shows with its horizontal scroll at the far right.
QImage noFimDaRolagem(QAbstractItemView& vista)
{
    vista.horizontalScrollBar()->setValue(vista.horizontalScrollBar()->maximum());
    QApplication::processEvents();
    return vista.viewport()->grab().toImage();
}

QString repetir(const QString& pedaco, int vezes)
{
    return pedaco.repeated(vezes);
}

// No line is cut short, and the horizontal scroll ends where the widest line
// ends, whichever line that is: the first, a later one, one that is short in
// characters but wide in pixels, one in a script that is shaped.
TEST(ListaTexto, CadaLinhaInteiraEARolagemAteOFimDaMaisLarga)
{
    registrarSubstitutosDeFonte();
    struct Caso {
        const char* nome;
        QStringList linhas;
        bool mesmaImagem;  // rows of one height, so the pictures can be compared too
    };
    const Caso casos[] = {
        {"a primeira curta, uma longa depois",
         {u"curta;1"_s, u"Loteria Boa Sorte - São Paulo/SP - 3 duplos 2 triplos - R$ 12,50 - 40 cotas;100001 fim"_s,
          u"média;2"_s},
         true},
        {"mais larga em pixels com menos caracteres",
         {repetir(u"il."_s, 60), repetir(u"WM"_s, 45) + u"|fim"_s, repetir(u"i"_s, 170)},
         true},
        {"a mais larga por último entre muitas",
         [] {
             QStringList l;
             for (int i = 0; i < 2000; ++i)
                 l << u"Loteria %1;%2"_s.arg(i).arg(100000 + i);
             l << u"Loteria do Fim;"_s + repetir(u"0"_s, 90);
             return l;
         }(),
         true},
        {"a mais larga só em pixels, fora da vista",
         [] {
             QStringList l;
             for (int i = 0; i < 2000; ++i)
                 l << u"lili;%1"_s.arg(i) + repetir(u"il"_s, 60);
             l << u"WW;"_s + repetir(u"W"_s, 60);
             return l;
         }(),
         true},
        {"uma só, mais estreita que a lista", {u"só esta;1"_s}, true},
        {"acentos e pontuação", {u"ÁÉÍÓÚ ãõç — “aspas” … €"_s, repetir(u"ç"_s, 40), u"x"_s}, true},
        {"sorteadas: acentos, pontuação, grego, cirílico, símbolos de outra fonte",
         [] {
             const QString alfabeto = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ;.,-/$%&@#*()[]"
                                      u"áéíóúãõçâêôàüÁÉÍÓÚÃÕÇÂÊÔÀ ºª°§£€–—…‘’“”•ΩΣπЖЯфAVTeWaYofiffl✓★→"_s;
             QRandomGenerator sorteio(20240611);
             QStringList l;
             for (int i = 0; i < 3000; ++i) {
                 QString linha;
                 const int tamanho = 1 + int(sorteio.bounded(100));
                 for (int k = 0; k < tamanho; ++k)
                     linha += alfabeto.at(sorteio.bounded(int(alfabeto.size())));
                 l << linha;
             }
             return l;
         }(),
         true},
        {"escritas que se formam", {u"loja;1"_s, repetir(u"مرحبا بالعالم "_s, 12), u"e\u0301"_s.repeated(50)}, false},
        {"escrita que se forma, fora da vista",
         [] {
             QStringList l;
             for (int i = 0; i < 2000; ++i)
                 l << u"loja;%1"_s.arg(i);
             l << repetir(u"مرحبا بالعالم "_s, 12);
             return l;
         }(),
         false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ListaTexto lista;
        lista.setFont(fonteSans(13.5));
        lista.definirLinhas(caso.linhas);
        lista.resize(tamanhoDaLista);
        lista.show();
        ListaDeReferencia referencia(caso.linhas, lista.font());
        assentar(lista);
        assentar(referencia.vista);

        EXPECT_EQ(lista.horizontalScrollBar()->maximum(), referencia.vista.horizontalScrollBar()->maximum())
            << "the horizontal scroll must end where the widest line ends";
        if (caso.mesmaImagem) {
            EXPECT_TRUE(noFimDaRolagem(lista) == noFimDaRolagem(referencia.vista))
                << "at the far right the list must show the lines' ends as a list of whole lines does";
        }
    }
}

// A line that no estimate foresees (tab stops, here behind hundreds of
// shaped lines that are wider by their characters) widens every row once it
// is drawn, so the scroll still reaches its end.
TEST(ListaTexto, LinhaDesenhadaMaisLargaQueOPrevistoAlargaTodas)
{
    registrarSubstitutosDeFonte();
    QStringList linhas{u"a\t\t\t\t\t\t\t\t\t\tb"_s};
    for (int i = 0; i < 400; ++i)
        linhas << u"مرحبا بالعالم مرحبا بالعالم %1"_s.arg(i);
    ListaTexto lista;
    lista.setFont(fonteSans(13.5));
    lista.definirLinhas(linhas);
    lista.resize(tamanhoDaLista);
    lista.show();
    ListaDeReferencia referencia(linhas, lista.font());
    assentar(lista);
    assentar(referencia.vista);
    ASSERT_GT(referencia.vista.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(lista.horizontalScrollBar()->maximum(), referencia.vista.horizontalScrollBar()->maximum());
}

// Direction controls from the server do not act on the screen: a line that
// holds one is drawn exactly as the line without it, and is kept as it came.
TEST(ListaTexto, ControlesDeDirecaoNaoAgemNoQueSeVe)
{
    const QString limpa = u"Loteria Boa Sorte;210008"_s;
    const char16_t controles[] = {0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066,
                                  0x2067, 0x2068, 0x2069, 0x200E, 0x200F, 0x061C};
    for (const char16_t controle : controles) {
        const QString c(QChar{controle});
        SCOPED_TRACE(QString::number(controle, 16).toStdString());
        const QStringList comControles{c + limpa, u"Loteria Boa Sorte;"_s + c + u"210008"_s,
                                       u"Loteria "_s + c + u"Boa"_s + c + u" Sorte;210008"_s + c};
        const QStringList semControles{limpa, limpa, limpa};
        ListaTexto vista, esperada;
        vista.definirLinhas(comControles);
        esperada.definirLinhas(semControles);
        for (ListaTexto* l : {&vista, &esperada}) {
            l->resize(tamanhoDaLista);
            l->show();
            assentar(*l);
        }
        EXPECT_TRUE(vista.viewport()->grab().toImage() == esperada.viewport()->grab().toImage())
            << "a line with a direction control must be drawn as the line without it";
        EXPECT_EQ(vista.linhas(), comControles) << "the lines held are the lines received";
        vista.selecionar(1);
        EXPECT_EQ(vista.textoSelecionado(), comControles[1]);
    }
}

}  // namespace
