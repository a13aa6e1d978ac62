#include "tests/falhas/montagem_privada.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

MontagemPrivada::MontagemPrivada()
{
    // The thread's own namespace, to come back to.
    original_ = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    if (original_ < 0) {
        falhou("open /proc/thread-self/ns/mnt");
        return;
    }
    if (::unshare(CLONE_NEWNS) != 0) {
        falhou("unshare(CLONE_NEWNS)");
        return;
    }
    // Nothing mounted here may reach the machine's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        falhou("mount --make-rprivate /");
        return;
    }
    ok_ = true;
}

MontagemPrivada::~MontagemPrivada()
{
    // Leaving drops the last reference, and with it every mount made here.
    if (ok_)
        (void)::setns(original_, CLONE_NEWNS);
    if (original_ >= 0)
        ::close(original_);
}

bool MontagemPrivada::falhou(const char* passo)
{
    erro_ = QString::fromLatin1(passo) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool MontagemPrivada::montarTmpfs(const QString& pasta, const QString& opcoes)
{
    const QByteArray alvo = QFile::encodeName(pasta);
    if (::mount("tmpfs", alvo.constData(), "tmpfs", 0, opcoes.toLatin1().constData()) != 0)
        return falhou("mount tmpfs");
    return true;
}

bool MontagemPrivada::tornarSoLeitura(const QString& pasta)
{
    const QByteArray alvo = QFile::encodeName(pasta);
    if (::mount(alvo.constData(), alvo.constData(), nullptr, MS_BIND, nullptr) != 0)
        return falhou("mount --bind");
    if (::mount(nullptr, alvo.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return falhou("mount -o remount,bind,ro");
    return true;
}
