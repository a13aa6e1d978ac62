#include "search/form2.h"

#include "common/fontes.h"
#include "common/lista_texto.h"
#include "search/geometria_form2.h"

#include <QApplication>
#include <QScreen>

using namespace Qt::StringLiterals;

Form2::Form2(QWidget* pai) : QDialog(pai)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"Quinvara"_s);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette fundo = palette();
    fundo.setColor(QPalette::Window, Qt::black);
    setPalette(fundo);

    List1 = new ListaTexto(this);
    List1->setFont(fonteSans(13.5));
    // The system's own list colours, not the black of the window.
    List1->setPalette(QApplication::palette(List1));

    // Load: 75 % of the screen, the list at 4 % / 92 % of the outer size.
    const QScreen* tela = pai && pai->screen() ? pai->screen() : QApplication::primaryScreen();
    const double tx = 1440.0 / logicalDpiX();
    const double ty = 1440.0 / logicalDpiY();
    const QRect area = tela->geometry();
    GeometriaForm2 g = tamanhoJanelaForm2(area.width() * tx, area.height() * ty);
    resize(qRound(g.larguraJanela / tx), qRound(g.alturaJanela / ty));
    g = posicionarListaForm2(g, frameGeometry().width() * tx, frameGeometry().height() * ty);
    List1->setGeometry(qRound(g.listaEsquerda / tx), qRound(g.listaTopo / ty), qRound(g.listaLargura / tx),
                       qRound(g.listaAltura / ty));
}
