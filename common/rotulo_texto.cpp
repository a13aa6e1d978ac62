#include "common/rotulo_texto.h"

#include "common/texto.h"

#include <QPainter>
#include <QStyle>

using namespace Qt::StringLiterals;

void RotuloTexto::paintEvent(QPaintEvent* evento)
{
    if (textFormat() != Qt::PlainText || text().isEmpty()) {
        QLabel::paintEvent(evento);
        return;
    }
    QString desenho = textoExibido(text());
    if (!separador_.isEmpty()) {
        // First-strong isolates: each field takes its direction from itself alone.
        QStringList campos = desenho.split(separador_);
        for (QString& campo : campos)
            campo = u"\u2068"_s + campo + u"\u2069"_s;
        desenho = campos.join(separador_);
    }
    QPainter pintor(this);
    const int margem = margin();
    const QRect area = contentsRect().adjusted(margem, margem, -margem, -margem);
    // Left to right, so that "left" is the left whatever the text.
    const int forma = int(alignment()) | Qt::TextForceLeftToRight;
    style()->drawItemText(&pintor, area, forma, palette(), isEnabled(), desenho, foregroundRole());
}
