#include "app/instancia_unica.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

InstanciaPorTrava::InstanciaPorTrava(QString caminho) : caminho_(std::move(caminho)) {}

InstanciaPorTrava::~InstanciaPorTrava()
{
    if (descritor_ >= 0)
        ::close(descritor_);
}

QString InstanciaPorTrava::caminhoPadrao()
{
    QString pasta = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (pasta.isEmpty() || !QDir(pasta).exists())
        return QDir::tempPath() + u"/quinvara-"_s + QString::number(::getuid()) + u".lock"_s;
    return pasta + u"/quinvara.lock"_s;
}

bool InstanciaPorTrava::outraEmExecucao()
{
    if (descritor_ >= 0)
        return false;
    const QByteArray nome = QFile::encodeName(caminho_);
    const int fd = ::open(nome.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;  // no lock can be had: better to run than to refuse
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return true;
    }
    descritor_ = fd;
    return false;
}
