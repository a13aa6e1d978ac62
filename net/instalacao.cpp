#include "net/instalacao.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>

using namespace Qt::StringLiterals;

QString idInstalacao(const QString& idMaquina, const QString& pastaExecutavel)
{
    const QByteArray resumo = QCryptographicHash::hash((idMaquina + u'\n' + pastaExecutavel).toUtf8(),
                                                       QCryptographicHash::Sha256);
    return QString::number(qFromLittleEndian<qint32>(resumo.constData()));
}

QString lerIdMaquina()
{
    for (const QString& caminho : {u"/etc/machine-id"_s, u"/var/lib/dbus/machine-id"_s}) {
        QFile arquivo(caminho);
        if (!arquivo.open(QIODevice::ReadOnly))
            continue;
        QString id = QString::fromUtf8(arquivo.readAll()).trimmed();
        if (!id.isEmpty())
            return id;
    }
    return {};
}
