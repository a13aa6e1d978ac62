#include "net/hora.h"

#include <cstdio>

int main()
{
    const QString texto(separadorDecimalDoSistema());
    std::fputs(texto.toUtf8().constData(), stdout);
    return 0;
}
