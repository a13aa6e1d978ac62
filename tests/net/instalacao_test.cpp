#include "net/instalacao.h"

#include <gtest/gtest.h>

#include <QFile>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

TEST(IdInstalacao, EstavelDecimalDe32Bits)
{
    const QString maquina = u"0123456789abcdef0123456789abcdef"_s;
    const QString pastas[] = {u"/opt/quinvara"_s, u"/home/ana/quinvara"_s, u"/opt/quinvara/"_s, u"/tmp/São Paulo"_s,
                              QString()};
    QStringList ids;
    for (const QString& pasta : pastas) {
        SCOPED_TRACE(pasta.toStdString());
        const QString id = idInstalacao(maquina, pasta);
        EXPECT_EQ(idInstalacao(maquina, pasta), id);
        bool ok = false;
        const qint64 n = id.toLongLong(&ok);
        ASSERT_TRUE(ok);
        EXPECT_GE(n, std::numeric_limits<qint32>::min());
        EXPECT_LE(n, std::numeric_limits<qint32>::max());
        EXPECT_EQ(QString::number(n), id);  // plain decimal: no plus sign, no leading zeros
        ids << id;
    }
    ids.removeDuplicates();
    EXPECT_EQ(ids.size(), std::size(pastas));
    EXPECT_NE(idInstalacao(u"outra-maquina"_s, pastas[0]), idInstalacao(maquina, pastas[0]));
}

// The machine and the folder must not run into each other.
TEST(IdInstalacao, FronteiraEntreMaquinaEPastaConta)
{
    EXPECT_NE(idInstalacao(u"ab"_s, u"c"_s), idInstalacao(u"a"_s, u"bc"_s));
}

TEST(IdInstalacao, IdDaMaquinaSemQuebraDeLinha)
{
    if (!QFile::exists(u"/etc/machine-id"_s) && !QFile::exists(u"/var/lib/dbus/machine-id"_s))
        GTEST_SKIP() << "this machine has no machine id";
    const QString id = lerIdMaquina();
    EXPECT_FALSE(id.isEmpty());
    EXPECT_EQ(id, id.trimmed());
}

}  // namespace
