#include "theme/aplicar_tema.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <QAbstractScrollArea>

#include <gtest/gtest.h>

#include <memory>

namespace {

QColor qcor(Cor cor)
{
    return QColor(vermelho(cor), verde(cor), azul(cor));
}

// A main window with one of every themed kind, two board rows and the
// controls the theme must leave alone.
class JanelaTematica : public ::testing::Test {
protected:
    JanelaTematica()
    {
        frame1 = new QGroupBox(&area);
        frame2 = new QGroupBox(&area);
        list1 = new QListWidget(&area);
        combo1 = new QComboBox(frame1);
        combo1->setEditable(true);
        combo2 = new QComboBox(frame1);
        text2 = new QLineEdit(frame2);
        check1 = new QCheckBox(&area);
        check2 = new QCheckBox(&area);
        label4 = new QLabel(&area);
        label9 = new QLabel(frame2);
        command1 = new QPushButton(frame1);
        for (int r = 0; r < 2; ++r)
            for (auto* familia : {&controles.label1, &controles.label2, &controles.label3, &controles.label6})
                (*familia)[r] = new QLabel(&area);

        controles.form1 = &area;
        controles.list1 = list1;
        controles.combo1 = combo1;
        controles.combo2 = combo2;
        controles.frame1 = frame1;
        controles.frame2 = frame2;
        controles.text2 = text2;
        controles.check1 = check1;
        controles.check2 = check2;
        controles.rotulos = {label4, label9};
    }

    QList<QWidget*> comFundo() const { return {list1, combo1, combo2, frame1, frame2, text2, check1, check2}; }
    QList<QWidget*> comTexto() const
    {
        return {list1, combo1, combo2, frame1, frame2, text2, check1, check2, label4, label9};
    }
    QList<QLabel*> rotulosDasLinhas() const
    {
        QList<QLabel*> todos;
        for (int r = 0; r < 2; ++r)
            todos << controles.label1[r] << controles.label2[r] << controles.label3[r] << controles.label6[r];
        return todos;
    }

    // A list shows its lines on its Base colour; its own frame keeps a light edge.
    static QColor fundo(const QWidget* w)
    {
        return w->palette().color(qobject_cast<const QAbstractScrollArea*>(w) ? QPalette::Base : w->backgroundRole());
    }
    static QColor texto(const QWidget* w) { return w->palette().color(w->foregroundRole()); }

    QWidget area;
    QGroupBox* frame1;
    QGroupBox* frame2;
    QListWidget* list1;
    QComboBox* combo1;
    QComboBox* combo2;
    QLineEdit* text2;
    QCheckBox* check1;
    QCheckBox* check2;
    QLabel* label4;
    QLabel* label9;
    QPushButton* command1;
    ControlesTema controles;
};

TEST_F(JanelaTematica, JanelaTomaFundoETextoDoTema)
{
    const QPalette botaoAntes = command1->palette();
    const QColor textoDasLinhas = texto(controles.label1[0]);
    const Tema temas[] = {coresPadrao, {0, 0, 0, 0x00000000, 0x00FFFFFF, 0}, {0, 0, 0, 0x0000FFFF, 0x00400080, 1}};
    for (const Tema& tema : temas) {
        SCOPED_TRACE(testing::Message() << std::hex << tema.corFundo << " " << tema.corTextos);
        aplicarTemaJanela(controles, tema);
        EXPECT_EQ(fundo(&area), qcor(tema.corFundo));
        EXPECT_TRUE(area.autoFillBackground());
        for (QWidget* w : comFundo()) {
            SCOPED_TRACE(w->metaObject()->className());
            EXPECT_EQ(fundo(w), qcor(tema.corFundo));
            EXPECT_TRUE(w->autoFillBackground());
        }
        for (QWidget* w : comTexto()) {
            SCOPED_TRACE(w->metaObject()->className());
            EXPECT_EQ(texto(w), qcor(tema.corTextos));
        }
        EXPECT_EQ(combo2->palette().color(QPalette::ButtonText), qcor(tema.corTextos));
        EXPECT_EQ(combo2->view()->palette().color(QPalette::Base), qcor(tema.corFundo));
        // Buttons keep the platform's colours, even inside a themed frame.
        EXPECT_EQ(command1->palette().color(QPalette::Button), botaoAntes.color(QPalette::Button));
        EXPECT_EQ(command1->palette().color(QPalette::ButtonText), botaoAntes.color(QPalette::ButtonText));
        for (QLabel* l : rotulosDasLinhas())
            EXPECT_EQ(texto(l), textoDasLinhas) << "the window part must not touch the rows";
    }
}

TEST_F(JanelaTematica, SoOFundoMudaNenhumaCorDeTexto)
{
    aplicarTemaJanela(controles, coresPadrao);
    Tema outro = coresPadrao;
    outro.corFundo = 0x00204060;
    aplicarTemaJanela(controles, outro);
    for (QWidget* w : comTexto())
        EXPECT_EQ(texto(w), QColor(Qt::white)) << w->metaObject()->className();
    for (QWidget* w : comFundo())
        EXPECT_EQ(fundo(w), qcor(0x00204060)) << w->metaObject()->className();
}

TEST_F(JanelaTematica, LinhasSoPelaParteDasLinhas)
{
    for (QLabel* l : rotulosDasLinhas())
        l->setAutoFillBackground(true);
    const Tema tema{0, 0, 0, 0x00102030, 0x00FFFFFF, 0};

    aplicarTemaJanela(controles, tema);
    for (QLabel* l : rotulosDasLinhas()) {
        EXPECT_TRUE(l->autoFillBackground());
        EXPECT_NE(texto(l), qcor(tema.corTextos));
    }

    const QColor textoDaJanela = texto(list1);
    aplicarTemaLinhas(controles, {0, 0, 0, 0x00405060, 0x00000000, 0});
    for (QLabel* l : rotulosDasLinhas()) {
        EXPECT_FALSE(l->autoFillBackground());
        EXPECT_EQ(texto(l), qcor(0x00405060));
    }
    EXPECT_EQ(texto(list1), textoDaJanela);
    EXPECT_EQ(fundo(list1), qcor(tema.corFundo));
}

TEST(AplicarTema, ControlesAusentesSaoPulados)
{
    ControlesTema vazio;
    QLabel sozinho;
    vazio.label6[13] = &sozinho;
    aplicarTemaJanela(vazio, coresPadrao);
    aplicarTemaLinhas(vazio, coresPadrao);
    EXPECT_EQ(sozinho.palette().color(QPalette::WindowText), QColor(Qt::white));
    definirCorFundo(nullptr, 0);
    definirCorTexto(nullptr, 0);
}

}  // namespace
