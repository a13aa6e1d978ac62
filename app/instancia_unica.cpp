#include "app/instancia_unica.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr char nomeTrava[] = "quinvara.lock";

QString textoDoSistema(int codigo)
{
    return QString::fromLocal8Bit(std::strerror(codigo));
}

}  // namespace

InstanciaPorTrava::Pasta InstanciaPorTrava::pastaPadrao()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QDir(xdg).exists())
        return {xdg, false};
    return {QDir::tempPath() + u"/quinvara-"_s + QString::number(::getuid()), true};
}

InstanciaPorTrava::InstanciaPorTrava(Pasta pasta) : pasta_(std::move(pasta)) {}

InstanciaPorTrava::~InstanciaPorTrava()
{
    if (descritor_ >= 0)
        ::close(descritor_);
}

InstanciaUnica::Situacao InstanciaPorTrava::recusar(const QString& porque)
{
    motivo_ = u"quinvara: o programa não foi iniciado: a pasta "_s + pasta_.caminho + u' ' + porque
        + u". Ela guarda a trava que impede abrir o programa duas vezes e precisa ser uma pasta só sua; "
          "remova-a ou defina XDG_RUNTIME_DIR."_s;
    return Situacao::Recusada;
}

// The folder opened, checked on what was opened so that nothing can be put
// in its place between the check and the use; -1 with motivo_ set otherwise.
int InstanciaPorTrava::abrirPastaPrivada()
{
    const QByteArray nome = QFile::encodeName(pasta_.caminho);
    if (::mkdir(nome.constData(), 0700) != 0 && errno != EEXIST) {
        recusar(u"não pôde ser criada ("_s + textoDoSistema(errno) + u')');
        return -1;
    }
    const int fd = ::open(nome.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int erro = errno;
        struct stat visto {};
        if (::lstat(nome.constData(), &visto) == 0 && S_ISLNK(visto.st_mode))
            recusar(u"é um link simbólico"_s);
        else if (erro == ENOTDIR)
            recusar(u"não é uma pasta"_s);
        else
            recusar(u"não pôde ser aberta ("_s + textoDoSistema(erro) + u')');
        return -1;
    }
    struct stat pasta {};
    if (::fstat(fd, &pasta) != 0) {
        recusar(u"não pôde ser examinada ("_s + textoDoSistema(errno) + u')');
    } else if (pasta.st_uid != ::geteuid()) {
        recusar(u"pertence a outro usuário"_s);
    } else if ((pasta.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        recusar(u"pode ser alterada por outros usuários"_s);
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

InstanciaUnica::Situacao InstanciaPorTrava::verificar()
{
    if (descritor_ >= 0)
        return Situacao::Livre;
    int pasta = AT_FDCWD;
    QByteArray nome = QFile::encodeName(pasta_.caminho) + '/' + nomeTrava;
    if (pasta_.privada) {
        pasta = abrirPastaPrivada();
        if (pasta < 0)
            return Situacao::Recusada;
        nome = nomeTrava;
    }
    const int fd = ::openat(pasta, nome.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (pasta != AT_FDCWD)
        ::close(pasta);
    if (fd < 0)
        return Situacao::Livre;  // in a folder that is the user's own: better to run than to refuse
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Situacao::OutraEmExecucao;
    }
    descritor_ = fd;
    return Situacao::Livre;
}
