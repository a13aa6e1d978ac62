#include "search/form2.h"

#include "common/fontes.h"
#include "common/lista_texto.h"
#include "search/geometria_form2.h"

#include <QApplication>
#include <QMetaObject>
#include <QScreen>

using namespace Qt::StringLiterals;

Form2::Form2(QWidget* pai, const QString& assunto) : QDialog(pai)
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
    setAccessibleName(assunto + u" - Quinvara"_s);
    List1->setAccessibleName(assunto);
    // The system's own list colours, not the black of the window.
    List1->setPalette(QApplication::palette(List1));

    dimensionar();
}

// Load: the outer size, frame included, at 75 % of the screen; the list at
// 4 % / 92 % of the outer size as read back.
void Form2::dimensionar()
{
    const QScreen* tela = parentWidget() && parentWidget()->screen() ? parentWidget()->screen()
                                                                     : QApplication::primaryScreen();
    const double tx = 1440.0 / logicalDpiX();
    const double ty = 1440.0 / logicalDpiY();
    const QRect area = tela->geometry();
    GeometriaForm2 g = tamanhoJanelaForm2(area.width() * tx, area.height() * ty);
    const QSize quadro = frameGeometry().size() - size();
    resize(qRound(g.larguraJanela / tx) - quadro.width(), qRound(g.alturaJanela / ty) - quadro.height());
    g = posicionarListaForm2(g, frameGeometry().width() * tx, frameGeometry().height() * ty);
    List1->setGeometry(qRound(g.listaEsquerda / tx), qRound(g.listaTopo / ty), qRound(g.listaLargura / tx),
                       qRound(g.listaAltura / ty));
}

// Where the window manager puts a new window: not centred over the main
// window, as a dialog would be. On Wayland the toolkit draws the title bar
// itself and no move follows the show, so the frame is looked at again once
// the show has been handled.
void Form2::showEvent(QShowEvent* evento)
{
    // Past QDialog's, which would centre it over the main window.
    QWidget::showEvent(evento);  // NOLINT(bugprone-parent-virtual-call)
    QMetaObject::invokeMethod(this, &Form2::seguirQuadro, Qt::QueuedConnection);
}

void Form2::moveEvent(QMoveEvent* evento)
{
    QDialog::moveEvent(evento);
    seguirQuadro();
}

// The frame is known only once the window is shown: the outer size is then
// made 75 % of the screen again, once.
void Form2::seguirQuadro()
{
    if (quadroConhecido_ || frameGeometry().size() == size())
        return;
    quadroConhecido_ = true;
    dimensionar();
}
