#include "theme/aplicar_tema.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace {

QColor paraQColor(Cor cor)
{
    return QColor(vermelho(cor), verde(cor), azul(cor));
}

void fundoETexto(QWidget* controle, const Tema& tema)
{
    definirCorFundo(controle, tema.corFundo);
    definirCorTexto(controle, tema.corTextos);
}

void combo(QComboBox* caixa, const Tema& tema)
{
    if (!caixa)
        return;
    fundoETexto(caixa, tema);
    // A box that is not editable paints itself with the button roles.
    QPalette paleta = caixa->palette();
    paleta.setColor(QPalette::Button, paraQColor(tema.corFundo));
    paleta.setColor(QPalette::ButtonText, paraQColor(tema.corTextos));
    caixa->setPalette(paleta);
    // The drop-down list is a window of its own and does not inherit the box's palette.
    if (caixa->view())
        fundoETexto(caixa->view(), tema);
}

// A sunken box (the list, the text box) keeps a light edge, so that it can
// be seen on any background.
void caixaComBorda(QWidget* caixa, const Tema& tema)
{
    if (!caixa)
        return;
    fundoETexto(caixa, tema);
    QPalette paleta = caixa->palette();
    paleta.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    caixa->setPalette(paleta);
}

void caixaDeMarcar(QCheckBox* caixa, const Tema& tema)
{
    if (!caixa)
        return;
    fundoETexto(caixa, tema);
    manterQuadradoDaMarca(caixa);
}

void rotuloDeLinha(QLabel* rotulo, Cor corTextos)
{
    if (!rotulo)
        return;
    rotulo->setAutoFillBackground(false);
    definirCorTexto(rotulo, corTextos);
}

}  // namespace

// No fixed button roles: a container passes its palette on to the buttons
// inside, which keep the platform's colours. The control's own roles are set
// too: a check box fills and writes with them.
void definirCorTexto(QWidget* controle, Cor cor)
{
    if (!controle)
        return;
    QPalette paleta = controle->palette();
    const QColor qcor = paraQColor(cor);
    paleta.setColor(QPalette::WindowText, qcor);
    paleta.setColor(QPalette::Text, qcor);
    paleta.setColor(controle->foregroundRole(), qcor);
    controle->setPalette(paleta);
}

void definirCorFundo(QWidget* controle, Cor cor)
{
    if (!controle)
        return;
    QPalette paleta = controle->palette();
    const QColor qcor = paraQColor(cor);
    paleta.setColor(QPalette::Window, qcor);
    paleta.setColor(QPalette::Base, qcor);
    paleta.setColor(controle->backgroundRole(), qcor);
    controle->setPalette(paleta);
    controle->setAutoFillBackground(true);
}

// The square of a check box stays as the platform draws it: white, with a dark tick.
void manterQuadradoDaMarca(QCheckBox* caixa)
{
    QPalette paleta = caixa->palette();
    paleta.setColor(QPalette::Base, Qt::white);
    paleta.setColor(QPalette::Text, Qt::black);
    caixa->setPalette(paleta);
}

void aplicarTemaJanela(const ControlesTema& controles, const Tema& tema)
{
    definirCorFundo(controles.form1, tema.corFundo);
    caixaComBorda(controles.list1, tema);
    combo(controles.combo1, tema);
    combo(controles.combo2, tema);
    fundoETexto(controles.frame1, tema);
    fundoETexto(controles.frame2, tema);
    caixaComBorda(controles.text2, tema);
    caixaDeMarcar(controles.check1, tema);
    caixaDeMarcar(controles.check2, tema);
    for (QLabel* rotulo : controles.rotulos)
        definirCorTexto(rotulo, tema.corTextos);
}

void aplicarTemaLinhas(const ControlesTema& controles, const Tema& tema)
{
    for (std::size_t r = 0; r < linhasTabuleiro; ++r) {
        rotuloDeLinha(controles.label1[r], tema.corTextos);
        rotuloDeLinha(controles.label2[r], tema.corTextos);
        rotuloDeLinha(controles.label3[r], tema.corTextos);
        rotuloDeLinha(controles.label6[r], tema.corTextos);
    }
}
