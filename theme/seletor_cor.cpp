#include "theme/seletor_cor.h"

#include <QColor>
#include <QColorDialog>

Cor SeletorCorQt::escolherCor(QWidget* janelaDona, bool paletaCompleta, Cor corInicial)
{
    // QColorDialog always shows its custom colours; it has no folded form to open.
    Q_UNUSED(paletaCompleta)

    // Shared by every QColorDialog of the process: cleared so that nothing
    // the player defined last time is offered again.
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, QColor(Qt::black));

    // Values outside 0x00BBGGRR have no plain RGB form; Qt picks its own start.
    const bool rgb = (corInicial & ~corBranca) == 0;
    const QColor inicial = rgb ? QColor(vermelho(corInicial), verde(corInicial), azul(corInicial)) : QColor();

    QColorDialog dialogo(janelaDona);
    // The desktop's native chooser would ignore the 16 custom colours.
    dialogo.setOption(QColorDialog::DontUseNativeDialog);
    dialogo.setCurrentColor(inicial);
    if (dialogo.exec() != QDialog::Accepted)
        return -1;
    const QColor escolhida = dialogo.selectedColor();
    if (!escolhida.isValid())
        return -1;
    return corRgb(escolhida.red(), escolhida.green(), escolhida.blue());
}
