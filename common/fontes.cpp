#include "common/fontes.h"

#include <QStringList>

using namespace Qt::StringLiterals;

void registrarSubstitutosDeFonte()
{
    QFont::insertSubstitutions(u"MS Sans Serif"_s, {u"Liberation Sans"_s, u"DejaVu Sans"_s});
}

QFont fonteSans(double pontos, bool negrito, bool italico)
{
    QFont fonte(u"MS Sans Serif"_s);
    fonte.setPointSizeF(pontos);
    fonte.setBold(negrito);
    fonte.setItalic(italico);
    return fonte;
}
