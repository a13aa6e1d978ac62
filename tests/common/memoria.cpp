#include "tests/common/memoria.h"

#include <QFile>
#include <QList>

using namespace Qt::StringLiterals;

qint64 campoDoStatus(QByteArrayView nome)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& linha : status.readAll().split('\n'))
        if (linha.startsWith(nome))
            return linha.mid(nome.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

qint64 zerarPico()
{
    // Writing 5 resets the peak to what is resident now.
    QFile limpar(u"/proc/self/clear_refs"_s);
    if (limpar.open(QIODevice::WriteOnly))
        limpar.write("5");
    return campoDoStatus("VmRSS:");
}
