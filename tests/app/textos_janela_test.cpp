// Every fixed text the player reads, compared whole on the real windows.
#include "tests/app/janela_teste.h"
#include "tests/app/vista_apoio.h"

#include "app/configuracao.h"
#include "app/programa.h"
#include "common/caixa_cor.h"
#include "common/lista_texto.h"
#include "search/form2.h"
#include "theme/form5.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString crlf = u"\r\n"_s;

const QString legenda =
    QStringList{
        u"Comandos:"_s,
        u"botões do mouse:"_s,
        u"esquerdo - marcação azul"_s,
        u"direito - marcação amarela"_s,
        u"centro - marcação vermelha"_s,
        QString(),
        u"duplo clique no nome:"_s,
        u"marca ou desmarca triplos"_s,
        QString(),
        u"marcações nas colunas:"_s,
        u"azul: coluna seca"_s,
        u"amarelo: seca ou cercada"_s,
        u"vermelho: tudo menos essa"_s,
    }
        .join(crlf);

const QString ajuda =
    QStringList{
        u"Jogos marcados em azul:"_s,
        u"obrigatório. Exemplo: coluna1 marcada apenas , colunaX e coluna2 não aparecem."_s,
        u"coluna1 e coluna2 marcados, coluna x não aparece"_s,
        QString(),
        u"Jogos marcados em amarelo:"_s,
        u"desejável. Exemplo: coluna1 marcada, pode ser mostrado coluna1 e colunaX, ou duplo aberto, ou triplo. colunaX e coluna2 sem coluna1 não é mostrado"_s,
        QString(),
        u"Jogos marcados em vermelho:"_s,
        u"restritivo. Exemplo: coluna1 marcada, pode ser mostrado colunaX e coluna2, ou só coluna2"_s,
        QString(),
        u"pesquisa por triplos:"_s,
        u"Exemplo, você marcou 4 triplos, se tiver selecionado pra bater todos, os 4 jogos triplados devem aparecer, tendo ou não outros jogos."_s,
        u"Se tiver selecionado 1 triplo pode estar errado, dentro dos 4 selecionados, no exemplo, a pesquisa mostrará jogos com ao menos 1 erro destes selecionados"_s,
    }
        .join(crlf);

QString juntar(const QStringList& itens)
{
    return itens.join(u" | "_s);
}

QString itensDoCombo(const QComboBox* combo)
{
    QStringList itens;
    for (int i = 0; i < combo->count(); ++i)
        itens << combo->itemText(i);
    return juntar(itens);
}

QString textosDoMenu(const QList<QAction*>& acoes)
{
    QStringList textos;
    for (const QAction* a : acoes)
        textos << a->text();
    return juntar(textos);
}

// The start-up contest, then what the test wants the other requests to get.
class TextosNaJanela : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The faces and sizes the program gives itself at start.
        prepararAplicacao();
        t.servidor.responderCom([this](const ServidorBruto::Pedido& p) {
            ServidorBruto::Resposta r;
            if (p.linha.startsWith("GET /menupc")) {
                r.corpo = concursoDeTeste();
            } else {
                r.status = status;
                r.corpo = resposta;
            }
            return r;
        });
        ASSERT_TRUE(t.iniciarComoEsta());
        ASSERT_TRUE(mostrarEEsperar(&j()));
    }
    Form1& j() { return *t.janela; }

    void escolherNoMenu(QMenu* menu, QAction* entrada)
    {
        ASSERT_TRUE(::escolherNoMenu(&j(), menu, entrada)) << "the menu did not open";
    }
    void clicarNaBarra(QAction* entrada) { ::clicarNaBarra(&j(), entrada); }

    JanelaTeste t;
    int status = 200;
    QByteArray resposta;
};

TEST_F(TextosNaJanela, CadaTextoFixoInteiro)
{
    struct Caso {
        const char* controle;
        std::function<QString()> ler;
        QString esperado;
    };
    const Caso casos[] = {
        {"Form1 caption", [&] { return j().windowTitle(); }, u"Quinvara  "_s + QString::fromUtf8(QUINVARA_WEB)},
        {"Label10", [&] { return j().Label10->text(); }, u"Quinvara 2.3"_s},
        {"Label11", [&] { return j().Label11->text(); },
         u"Atualizações dos bolões são feitas à noite, "_s + crlf
             + u"de quarta a sábado, exceto se a caixa alterar a programação."_s},
        {"Label7", [&] { return j().Label7->text(); }, QString()},
        {"Label4", [&] { return j().Label4->text(); }, legenda},
        {"Check1", [&] { return j().Check1->text(); }, u"2 cliques pra abrir"_s},
        {"Check2", [&] { return j().Check2->text(); }, u"Considerar botão direito do mouse como coluna contra"_s},
        {"Frame2", [&] { return j().Frame2->title(); }, u"Pesquisar Bolões"_s},
        {"Frame1", [&] { return j().Frame1->title(); }, u"Pesquisar pelo código ou nome da Lotérica"_s},
        {"Label5", [&] { return j().Label5->text(); }, u"?"_s},
        {"Label9", [&] { return j().Label9->text(); }, u"Código ou nome"_s},
        {"Command1", [&] { return j().Command1->text(); }, u"Pesquisar"_s},
        {"Command2", [&] { return j().Command2->text(); }, u"Pesquisar"_s},
        {"Text2", [&] { return j().Text2->text(); }, QString()},
        {"Combo1 text", [&] { return j().Combo1->currentText(); }, u"Todos os triplos devem bater"_s},
        {"Combo1 items", [&] { return itensDoCombo(j().Combo1); },
         juntar({u"Todos os triplos devem bater"_s, u"1 triplo pode estar errado"_s, u"2 triplos podem estar errados"_s,
                 u"3 triplos podem estar errados"_s, u"4 triplos podem estar errados"_s,
                 u"5 triplos podem estar errados"_s})},
        {"Combo2 text", [&] { return j().Combo2->currentText(); }, u"Todos os amarelos (botão direito) devem bater"_s},
        {"Combo2 items", [&] { return itensDoCombo(j().Combo2); },
         juntar({u"Todos os amarelos devem bater"_s, u"1 amarelo pode estar errado"_s,
                 u"2 amarelos podem estar errados"_s, u"3 amarelos podem estar errados"_s,
                 u"4 amarelos podem estar errados"_s, u"5 amarelos podem estar errados"_s})},
        {"menu bar", [&] { return textosDoMenu(j().menuBar()->actions()); },
         juntar({u"Ranking das Lotéricas"_s, u"configurações"_s, u"sobre"_s})},
        {"menu Ranking das Lotéricas",
         [&] { return textosDoMenu(j().menuBar()->actions().value(0)->menu()->actions()); },
         juntar({u"Por Secos"_s, u"Pontos Totais"_s})},
        {"menu configurações", [&] { return textosDoMenu(j().menuBar()->actions().value(1)->menu()->actions()); },
         u"cores"_s},
        {"row numbers",
         [&] {
             QStringList numeros;
             for (QLabel* l : j().Label3)
                 numeros << l->text();
             return juntar(numeros);
         },
         juntar({u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s, u"11"_s, u"12"_s,
                 u"13"_s, u"14"_s})},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(c.ler(), c.esperado) << c.controle;
    }
    // No entry has an access key or a shortcut.
    for (QAction* a : j().menuBar()->actions()) {
        EXPECT_FALSE(a->text().contains(u'&')) << a->text().toStdString();
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
        if (a->menu()) {
            for (QAction* item : a->menu()->actions())
                EXPECT_TRUE(item->shortcut().isEmpty() && !item->text().contains(u'&')) << item->text().toStdString();
        }
    }
}

TEST_F(TextosNaJanela, TextosDoEditorDeCoresEDaJanelaDeLista)
{
    QStringList editor;
    QString tituloEditor;
    quandoModalAbrir([&](QWidget* modal) {
        if (auto* f = qobject_cast<Form5*>(modal)) {
            tituloEditor = f->windowTitle();
            for (QLabel* l : f->Label1)
                editor << l->text();
            editor << f->Check1->text() << f->Command2->text() << f->Command1->text();
        }
        modal->close();
    });
    escolherNoMenu(j().mnconfig, j().mncores);
    EXPECT_EQ(tituloEditor, u"Quinvara"_s);
    EXPECT_EQ(juntar(editor),
              juntar({u"Cor Colunas Secos"_s, u"Cor Colunas Pelo Menos"_s, u"Cor Colunas Contra"_s, u"Cor Textos"_s,
                      u"Cor Fundo"_s, u"Cor do texto automático. ( inverte o brilho com a cor de fundo )"_s,
                      u"Restaurar Padrão"_s, u"Salvar"_s}));

    QString tituloLista;
    resposta = "1. Loteria\r\n";
    quandoModalAbrir([&](QWidget* modal) {
        if (qobject_cast<Form2*>(modal))
            tituloLista = modal->windowTitle();
        modal->close();
    });
    escolherNoMenu(j().rk_lt, j().menu_rank1);
    EXPECT_EQ(tituloLista, u"Quinvara"_s);
}

// At the reference size every fixed caption can be read whole.
TEST_F(TextosNaJanela, CadaTextoFixoCabeNoSeuControle)
{
    ASSERT_TRUE(redimensionarExterno(&j(), {1173, 790}));
    Form5* editor = nullptr;
    quandoModalAbrir([&editor](QWidget* modal) {
        editor = qobject_cast<Form5*>(modal);
        modal->hide();  // the editor stays, hidden, as its buttons leave it
    });
    escolherNoMenu(j().mnconfig, j().mncores);
    ASSERT_NE(editor, nullptr);

    const auto larguraTexto = [](const QWidget* w, const QString& texto) {
        return w->fontMetrics().horizontalAdvance(texto);
    };
    // The room the style leaves a check box's caption beside its square.
    const auto espacoDaLegenda = [](const QCheckBox* caixa) {
        QStyleOptionButton opcao;
        opcao.initFrom(caixa);
        opcao.text = caixa->text();
        return caixa->style()->subElementRect(QStyle::SE_CheckBoxContents, &opcao, caixa).width();
    };
    struct Caso {
        const char* controle;
        int precisa;  // pixels the whole text needs
        int tem;      // pixels the control gives it
    };
    std::vector<Caso> casos{
        {"Check1", larguraTexto(j().Check1, j().Check1->text()), espacoDaLegenda(j().Check1)},
        {"Check2", larguraTexto(j().Check2, j().Check2->text()), espacoDaLegenda(j().Check2)},
        {"Frame1 caption", j().Frame1->minimumSizeHint().width(), j().Frame1->width()},
        {"Frame2 caption", j().Frame2->minimumSizeHint().width(), j().Frame2->width()},
        {"Label9", j().Label9->sizeHint().width(), j().Label9->width()},
        {"Label10", j().Label10->sizeHint().width(), j().Label10->width()},
        {"Label4 width", j().Label4->sizeHint().width(), j().Label4->width()},
        {"Label4 height", j().Label4->sizeHint().height(), j().Label4->height()},
        {"Label11 height", j().Label11->heightForWidth(j().Label11->width()), j().Label11->height()},
        {"Command1", larguraTexto(j().Command1, j().Command1->text()) + 4, j().Command1->width()},
        {"Command2", larguraTexto(j().Command2, j().Command2->text()) + 4, j().Command2->width()},
        {"Form5 Check1", larguraTexto(editor->Check1, editor->Check1->text()), espacoDaLegenda(editor->Check1)},
        {"Form5 Command1", larguraTexto(editor->Command1, editor->Command1->text()) + 4, editor->Command1->width()},
        {"Form5 Command2", larguraTexto(editor->Command2, editor->Command2->text()) + 4, editor->Command2->width()},
    };
    for (QLabel* l : editor->Label1)
        casos.push_back({"Form5 label", l->sizeHint().width(), l->width()});
    // A combo's initial text that is wider than its field must show its start.
    for (const QComboBox* combo : {j().Combo1, j().Combo2}) {
        const QLineEdit* campo = combo->lineEdit();
        const bool inicioVisivel = campo->cursorPosition() == 0;
        casos.push_back({combo == j().Combo1 ? "Combo1 initial text" : "Combo2 initial text",
                         inicioVisivel ? 0 : larguraTexto(campo, campo->text()), campo->width()});
    }
    QStringList cortados;
    for (const Caso& c : casos) {
        if (c.precisa > c.tem)
            cortados << QString::fromLatin1(c.controle) + u" needs "_s + QString::number(c.precisa) + u" px, has "_s
                            + QString::number(c.tem);
    }
    EXPECT_TRUE(cortados.isEmpty()) << "texts cut short: " << cortados.join(u"; "_s).toStdString();
}

// Each message, from the control the player uses, as the message-box seam was asked.
TEST_F(TextosNaJanela, CadaMensagemInteira)
{
    struct Caso {
        const char* gatilho;
        std::function<void()> acao;
        QString esperado;
    };
    const Caso casos[] = {
        {"Label5 \"?\"", [&] { QTest::mouseClick(j().Label5, Qt::LeftButton); }, ajuda},
        {"menu sobre", [&] { clicarNaBarra(j().mn_sobre); },
         QStringList{u"Quinvara v2.3"_s, u"autor: "_s + configuracao::nomeAutor,
                     u"contato: "_s + configuracao::contatoAutor, configuracao::linhaFinalSobre}
             .join(crlf)},
        {"pool search, nothing found",
         [&] {
             resposta = "";
             QTest::mouseClick(j().Command1, Qt::LeftButton);
         },
         u"sem resultados"_s},
        {"shop search, empty text",
         [&] {
             j().Text2->clear();
             QTest::mouseClick(j().Command2, Qt::LeftButton);
         },
         u"digite o código ou nome da lotérica"_s},
        {"shop search, nothing found",
         [&] {
             resposta = "sem resultados";
             QTest::keyClicks(j().Text2, u"1234"_s);
             QTest::mouseClick(j().Command2, Qt::LeftButton);
         },
         u"sem resultados"_s},
        {"opening a line, no details",
         [&] {
             resposta = "";
             j().List1->definirLinhas({u"Loteria;1"_s});
             QTest::mouseClick(j().List1->viewport(), Qt::LeftButton, {},
                               j().List1->visualRect(j().List1->model()->index(0, 0)).center());
         },
         u"sem dados"_s},
        {"ranking, no data",
         [&] {
             resposta = "";
             escolherNoMenu(j().rk_lt, j().menu_rank2);
         },
         u"sem dados"_s},
        {"a failed request",
         [&] {
             status = 500;
             resposta = "x\r\n";
             QTest::mouseClick(j().Command1, Qt::LeftButton);
             status = 200;
         },
         u"falha ao conectar"_s},
        {"Salvar in the editor",
         [&] {
             quandoModalAbrir([](QWidget* modal) {
                 if (auto* f = qobject_cast<Form5*>(modal))
                     QTest::mouseClick(f->Command1, Qt::LeftButton);
             });
             escolherNoMenu(j().mnconfig, j().mncores);
         },
         u"salvo"_s},
        {"Restaurar Padrão in the editor",
         [&] {
             quandoModalAbrir([](QWidget* modal) {
                 if (auto* f = qobject_cast<Form5*>(modal))
                     QTest::mouseClick(f->Command2, Qt::LeftButton);
             });
             escolherNoMenu(j().mnconfig, j().mncores);
         },
         u"restaurado"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.gatilho);
        t.mensageiro.mensagens.clear();
        c.acao();
        ASSERT_FALSE(t.mensageiro.mensagens.isEmpty()) << c.gatilho << " showed no message";
        EXPECT_EQ(t.mensageiro.mensagens.first(), c.esperado) << c.gatilho;
    }

    t.mensageiro.respostas = {false};
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(j().windowHandle());
    EXPECT_EQ(t.mensageiro.perguntas, QStringList{u"deseja fechar?"_s});
}

TEST(TextosDasFalhas, PartidaSemConcursoESalvamentoQueFalha)
{
    JanelaTeste partida;
    partida.servidor.responder(200, "");
    EXPECT_FALSE(partida.iniciarComoEsta());
    EXPECT_EQ(partida.mensageiro.mensagens, QStringList{u"falha ao carregar os dados"_s});

    // A folder where cores.bin should be: the save cannot write it.
    JanelaTeste t;
    ASSERT_TRUE(QDir(t.pasta.path()).mkdir(u"cores.bin"_s));
    ASSERT_TRUE(t.iniciar());
    ASSERT_TRUE(mostrarEEsperar(t.janela.get()));
    quandoModalAbrir([](QWidget* modal) {
        if (auto* f = qobject_cast<Form5*>(modal))
            QTest::mouseClick(f->Command1, Qt::LeftButton);
    });
    t.janela->mncores->trigger();
    ASSERT_EQ(t.mensageiro.mensagens.size(), 1);
    // "erro ", the failure's code in decimal, CR LF, its description.
    static const QRegularExpression forma(u"^erro -?[0-9]+\r\n[^\r\n]+$"_s);
    EXPECT_TRUE(forma.match(t.mensageiro.mensagens[0]).hasMatch()) << t.mensageiro.mensagens[0].toStdString();
}

}  // namespace
