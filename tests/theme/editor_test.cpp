#include "apoio_tema.h"
#include "common/caixa_cor.h"
#include "theme/arquivo_cores.h"
#include "theme/form5.h"
#include "theme/texto_automatico.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

constexpr Cor verde = 0x0000FF00;
constexpr Cor corEscolhida = 0x00336699;

// The editor's deferred destruction, as the event loop would run it.
void processarExclusoes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class Editor : public ::testing::Test {
protected:
    Form5* editor() { return janela.controlador->editor(); }
    JanelaPrincipalFalsa janela;
};

TEST_F(Editor, PrimeiraAberturaMostraOPadraoEAsPosicoesEmTwips)
{
    janela.iniciar();
    Form5* f = editor();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Quinvara"));
    const Cor esperadas[5] = {0x00FF0000, 0x0000FFFF, 0x000000FF, 0x00FFFFFF, 0x00000000};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f->corAmostra(i), esperadas[i]) << i;
    EXPECT_EQ(f->valorCheck1(), 0);
    EXPECT_TRUE(janela.seletor.chamadas.isEmpty());

    struct Controle {
        QWidget* widget;
        QString texto;  // empty for the swatches
        QRect twips;
    };
    const Controle controles[] = {
        {f->Picture1[0], {}, {120, 240, 375, 375}},
        {f->Picture1[4], {}, {120, 2880, 375, 375}},
        {f->Label1[0], QStringLiteral("Cor Colunas Secos"), {720, 360, 1455, 255}},
        {f->Label1[1], QStringLiteral("Cor Colunas Pelo Menos"), {720, 840, 2175, 255}},
        {f->Label1[2], QStringLiteral("Cor Colunas Contra"), {720, 1320, 1695, 255}},
        {f->Label1[3], QStringLiteral("Cor Textos"), {720, 1800, 1695, 255}},
        {f->Label1[4], QStringLiteral("Cor Fundo"), {720, 3000, 1695, 255}},
        {f->Check1,
         QStringLiteral("Cor do texto automático. ( inverte o brilho com a cor de fundo )"),
         {120, 2040, 6255, 495}},
        {f->Command2, QStringLiteral("Restaurar Padrão"), {120, 4080, 1695, 375}},
        {f->Command1, QStringLiteral("Salvar"), {5760, 4080, 1215, 375}},
    };
    const double twipsPorPixel = 1440.0 / f->logicalDpiY();
    const auto px = [twipsPorPixel](int twips) { return qRound(twips / twipsPorPixel); };
    for (const Controle& c : controles) {
        SCOPED_TRACE(c.texto.toStdString());
        EXPECT_EQ(c.widget->geometry(),
                  QRect(px(c.twips.x()), px(c.twips.y()), px(c.twips.width()), px(c.twips.height())));
        if (auto* rotulo = qobject_cast<QLabel*>(c.widget)) {
            EXPECT_EQ(rotulo->text(), c.texto);
            EXPECT_EQ(rotulo->palette().color(QPalette::WindowText), QColor(Qt::white));
            EXPECT_FALSE(rotulo->autoFillBackground());
        } else if (auto* botao = qobject_cast<QAbstractButton*>(c.widget)) {
            EXPECT_EQ(botao->text(), c.texto);
        }
    }
    EXPECT_EQ(f->size(), QSize(px(7170), px(4740)));
    EXPECT_EQ(f->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(f->Check1->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(f->Check1->palette().color(QPalette::WindowText), QColor(Qt::white));
}

TEST_F(Editor, AberturaSegueORegistroNaoOTema)
{
    escreverArquivo(janela.caminho, serializarRegistro({{1, 2, 3, corEscolhida, corBranca}, -1, 0}));
    janela.iniciar();
    ASSERT_EQ(janela.controlador->tema().corTextos, 0);  // derived from the white background
    EXPECT_EQ(editor()->corAmostra(3), corEscolhida);
    EXPECT_EQ(editor()->valorCheck1(), 1);  // any non-zero switch shows ticked
}

TEST_F(Editor, CliqueNaAmostraAbreOSeletorEAplicaSoAEscolha)
{
    janela.iniciar();
    janela.tabuleiro.pintar(0, Coluna::Um, coresPadrao.corContra);
    const QByteArray arquivoAntes = lerArquivo(janela.caminho);
    const Tema temaAntes = janela.controlador->tema();
    const RegistroCores registroAntes = janela.controlador->registro();

    struct Caso {
        const char* nome;
        Cor resposta;
        Cor amostraDepois;
    };
    const Caso casos[] = {{"cancelado", -1, coresPadrao.corContra}, {"escolhido", verde, verde}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        janela.seletor.chamadas.clear();
        janela.seletor.respostas = {c.resposta};
        QTest::mouseClick(editor()->Picture1[2], Qt::LeftButton);
        ASSERT_EQ(janela.seletor.chamadas.size(), 1);
        EXPECT_EQ(janela.seletor.chamadas[0].janelaDona, editor());
        EXPECT_FALSE(janela.seletor.chamadas[0].paletaCompleta);
        EXPECT_EQ(janela.seletor.chamadas[0].corInicial, coresPadrao.corContra);
        EXPECT_EQ(editor()->corAmostra(2), c.amostraDepois);
    }
    QTest::mouseClick(editor()->Picture1[2], Qt::RightButton);
    EXPECT_EQ(janela.seletor.chamadas.size(), 1);  // only a left click opens it

    EXPECT_EQ(janela.controlador->tema(), temaAntes);
    EXPECT_EQ(janela.controlador->registro(), registroAntes);
    EXPECT_EQ(lerArquivo(janela.caminho), arquivoAntes);
    EXPECT_EQ(janela.tabuleiro.cor(0, Coluna::Um), coresPadrao.corContra);
}

TEST_F(Editor, FecharDescartaAsMudancasEONovoEditorMostraOGravado)
{
    using Fechar = void (*)(Form5*);
    struct Caso {
        const char* nome;
        Fechar fechar;
    };
    const Caso casos[] = {
        {"controle de fechar", [](Form5* f) { f->close(); }},
        {"tecla Esc", [](Form5* f) { QTest::keyClick(f, Qt::Key_Escape); }},
    };
    janela.iniciar();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QByteArray arquivoAntes = lerArquivo(janela.caminho);
        const Tema temaAntes = janela.controlador->tema();
        editor()->show();
        editor()->definirAmostra(0, verde);
        editor()->definirCheck1(1);

        c.fechar(editor());
        processarExclusoes();

        EXPECT_EQ(janela.controlador->editorExistente(), nullptr);
        EXPECT_EQ(janela.controlador->tema(), temaAntes);
        EXPECT_EQ(lerArquivo(janela.caminho), arquivoAntes);
        EXPECT_EQ(editor()->corAmostra(0), coresPadrao.corSecos);
        EXPECT_EQ(editor()->valorCheck1(), 0);
    }
    // A later quiet save writes the stored theme, not the discarded swatch.
    janela.check1.setChecked(true);
    EXPECT_EQ(lerArquivo(janela.caminho).left(4), registroPadrao.left(4));
}

TEST_F(Editor, SalvarComTextoAutomaticoEFundoBranco)
{
    janela.iniciar();
    janela.tabuleiro.pintar(4, Coluna::X, coresPadrao.corSecos);
    Form5* f = editor();
    f->show();
    f->definirCheck1(1);
    f->definirAmostra(0, verde);
    f->definirAmostra(3, corEscolhida);
    f->definirAmostra(4, corBranca);

    struct DuranteACaixa {
        bool editorVisivel;
        qsizetype aplicacoes;
        Cor marca;
    };
    std::optional<DuranteACaixa> durante;
    janela.mensageiro.aoInformar = [&](const QString&) {
        durante = DuranteACaixa{f->isVisible(), janela.aplicados.size(), janela.tabuleiro.cor(4, Coluna::X)};
    };
    f->Command1->click();

    EXPECT_EQ(janela.mensageiro.mensagens, QStringList{QStringLiteral("salvo")});
    ASSERT_TRUE(durante.has_value());
    EXPECT_TRUE(durante->editorVisivel);
    EXPECT_EQ(durante->aplicacoes, 0);
    EXPECT_EQ(durante->marca, verde);  // the board already shows the new marks

    const QByteArray arquivo = lerArquivo(janela.caminho);
    EXPECT_EQ(arquivo.mid(12, 4).toHex(' '), QByteArray("99 66 33 00"));
    EXPECT_EQ(arquivo.mid(16, 4).toHex(' '), QByteArray("ff ff ff 00"));
    EXPECT_EQ(arquivo.mid(20, 2).toHex(' '), QByteArray("01 00"));
    EXPECT_EQ(janela.controlador->registro().cores[3], corEscolhida);
    EXPECT_EQ(janela.controlador->tema().corTextos, 0);
    ASSERT_EQ(janela.aplicados.size(), 1);
    EXPECT_EQ(janela.aplicados[0].corTextos, 0);
    EXPECT_EQ(janela.aplicados[0].corFundo, corBranca);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(janela.controlador->editorExistente(), f);  // hidden, not destroyed
}

TEST_F(Editor, RestaurarPadraoComTextoAutomaticoLigado)
{
    escreverArquivo(janela.caminho, serializarRegistro({{verde, 1, 2, corEscolhida, corBranca}, 1, 0}));
    janela.iniciar();
    janela.tabuleiro.pintar(0, Coluna::Um, verde);
    Form5* f = editor();
    ASSERT_EQ(f->valorCheck1(), 1);
    f->show();
    bool visivelDurante = false;
    janela.mensageiro.aoInformar = [&](const QString&) {
        visivelDurante = f->isVisible() && janela.aplicados.isEmpty();
    };

    f->Command2->click();

    EXPECT_EQ(f->valorCheck1(), 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f->corAmostra(i), janela.controlador->registro().cores[i]) << i;
    EXPECT_EQ(lerArquivo(janela.caminho).toHex(' '), registroPadrao.toHex(' '));
    EXPECT_EQ(janela.mensageiro.mensagens, QStringList{QStringLiteral("restaurado")});
    EXPECT_TRUE(visivelDurante);
    ASSERT_EQ(janela.aplicados.size(), 1);
    EXPECT_EQ(janela.aplicados[0], coresPadrao);
    EXPECT_EQ(janela.tabuleiro.cor(0, Coluna::Um), coresPadrao.corSecos);
    EXPECT_FALSE(f->isVisible());
}

// A save that fails shows the system's error, never "salvo": a folder in the
// file's place, or a write cut short (the file may grow to 10 bytes only).
TEST_F(Editor, SalvamentoQueFalhaEscondeSemSalvoNemAplicar)
{
    struct Caso {
        const char* nome;
        bool pasta;
        rlim_t limite;
        int codigo;
    };
    const Caso casos[] = {
        {"uma pasta no lugar do arquivo", true, RLIM_INFINITY, EISDIR},
        {"escrita curta", false, 10, ENOSPC},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        JanelaPrincipalFalsa principal;  // one of its own for each case
        if (c.pasta) {
            ASSERT_TRUE(QDir().mkpath(principal.caminho));
        }
        principal.iniciar();
        for (bool restaurar : {false, true}) {
            SCOPED_TRACE(restaurar ? "Restaurar Padrão" : "Salvar");
            principal.mensageiro.mensagens.clear();
            Form5* f = principal.controlador->editor();
            f->show();
            f->definirAmostra(4, corBranca);
            {
                const LimiteDeArquivo limite(c.limite);
                ASSERT_TRUE(limite.ok());
                QTest::mouseClick(restaurar ? f->Command2 : f->Command1, Qt::LeftButton);
            }

            EXPECT_EQ(principal.mensageiro.mensagens, QStringList{mensagemDeErro(c.codigo)});
            EXPECT_TRUE(principal.aplicados.isEmpty());
            EXPECT_FALSE(f->isVisible());
            EXPECT_EQ(principal.controlador->tema().corFundo, restaurar ? 0 : corBranca);
        }
    }
}

// The menu entry holds its handler until the editor goes away.
TEST_F(Editor, MenuMostraModalAteEsconderOuFechar)
{
    janela.iniciar();
    struct Caso {
        const char* nome;
        bool fechar;  // the close control; else "Salvar"
        bool existeDepois;
    };
    const Caso casos[] = {{"Salvar esconde", false, true}, {"fechar destroi", true, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QWidget* modal = nullptr;
        QObject contexto;
        QTimer::singleShot(0, &contexto, [&] {
            modal = QApplication::activeModalWidget();
            if (c.fechar)
                editor()->close();
            else
                editor()->Command1->click();
        });
        janela.controlador->abrirEditor();
        processarExclusoes();

        EXPECT_NE(modal, nullptr);
        EXPECT_EQ(janela.controlador->editorExistente() != nullptr, c.existeDepois);
        if (c.existeDepois) {
            EXPECT_EQ(modal, janela.controlador->editorExistente());
        }
    }
}

// Only a click on a swatch or a button acts: Enter and Return, wherever the
// focus is, neither restore nor save, and Escape still closes unsaved.
TEST_F(Editor, EnterNaoApertaNenhumBotao)
{
    escreverArquivo(janela.caminho, serializarRegistro({{verde, 1, 2, corEscolhida, corBranca}, 1, 0}));
    janela.iniciar();
    const QByteArray arquivoAntes = lerArquivo(janela.caminho);
    struct Visto {
        QString foco;
        bool visivel;
        Cor amostra;
    };
    QList<Visto> vistos;
    QObject contexto;
    QTimer::singleShot(0, &contexto, [&] {
        Form5* f = editor();
        QApplication::setActiveWindow(f);
        QWidget* const focos[] = {f, f->Check1, f->Command1, f->Command2};
        for (QWidget* foco : focos) {
            for (const auto& [tecla, modificador] :
                 {std::pair{Qt::Key_Return, Qt::NoModifier}, std::pair{Qt::Key_Enter, Qt::KeypadModifier}}) {
                foco->setFocus(Qt::TabFocusReason);
                QWidget* alvo = QApplication::focusWidget() ? QApplication::focusWidget() : f;
                QTest::keyClick(alvo, tecla, modificador);
                vistos.append({QString::fromLatin1(alvo->metaObject()->className()) + u' ' + QString::number(tecla),
                               f->isVisible(), f->corAmostra(0)});
            }
        }
        QTest::keyClick(f, Qt::Key_Escape);
    });
    janela.controlador->abrirEditor();
    processarExclusoes();

    ASSERT_FALSE(vistos.isEmpty());
    for (const Visto& v : vistos) {
        SCOPED_TRACE(v.foco.toStdString());
        EXPECT_TRUE(v.visivel);
        EXPECT_EQ(v.amostra, verde) << "the swatches were restored";
    }
    EXPECT_TRUE(janela.mensageiro.mensagens.isEmpty()) << janela.mensageiro.mensagens.join(u',').toStdString();
    EXPECT_EQ(lerArquivo(janela.caminho), arquivoAntes);
    EXPECT_TRUE(janela.aplicados.isEmpty());
    EXPECT_EQ(janela.controlador->editorExistente(), nullptr) << "Escape closes the editor";
}

}  // namespace
