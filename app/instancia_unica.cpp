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

QString naoIniciado(const QString& oQue)
{
    return u"quinvara: o programa não foi iniciado: "_s + oQue;
}

}  // namespace

QList<InstanciaPorTrava::Pasta> InstanciaPorTrava::pastasPadrao()
{
    QList<Pasta> pastas;
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty())
        pastas.append({xdg, false});
    pastas.append(pastaTemporaria());
    return pastas;
}

InstanciaPorTrava::Pasta InstanciaPorTrava::pastaTemporaria()
{
    return {QDir::tempPath() + u"/quinvara-"_s + QString::number(::getuid()), true};
}

bool InstanciaPorTrava::usavel(const Pasta& pasta)
{
    QString porque;
    const int fd = abrirPasta(pasta, porque);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

InstanciaPorTrava::InstanciaPorTrava(QList<Pasta> pastas) : pastas_(std::move(pastas)) {}

InstanciaPorTrava::~InstanciaPorTrava()
{
    if (descritor_ >= 0)
        ::close(descritor_);
}

// The folder opened, checked on what was opened so that nothing can be put
// in its place between the check and the use; -1 with porque set otherwise.
int InstanciaPorTrava::abrirPasta(const Pasta& pasta, QString& porque)
{
    const QByteArray nome = QFile::encodeName(pasta.caminho);
    if (pasta.criar && ::mkdir(nome.constData(), 0700) != 0 && errno != EEXIST) {
        porque = u"não pôde ser criada ("_s + textoDoSistema(errno) + u')';
        return -1;
    }
    const int fd = ::open(nome.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int erro = errno;
        struct stat visto {};
        if (::lstat(nome.constData(), &visto) == 0 && S_ISLNK(visto.st_mode))
            porque = u"é um link simbólico"_s;
        else if (erro == ENOTDIR)
            porque = u"não é uma pasta"_s;
        else
            porque = u"não pôde ser aberta ("_s + textoDoSistema(erro) + u')';
        return -1;
    }
    struct stat visto {};
    if (::fstat(fd, &visto) != 0)
        porque = u"não pôde ser examinada ("_s + textoDoSistema(errno) + u')';
    else if (visto.st_uid != ::geteuid())
        porque = u"pertence a outro usuário"_s;
    else if ((visto.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        porque = u"pode ser alterada por outros usuários"_s;
    else
        return fd;
    ::close(fd);
    return -1;
}

InstanciaUnica::Situacao InstanciaPorTrava::travar(int pasta, const QString& caminho)
{
    // Never through a link: whatever it names would be created or locked.
    const int fd = ::openat(pasta, nomeTrava, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == ELOOP) {
        motivo_ = naoIniciado(u"o arquivo "_s + caminho + u'/' + QLatin1StringView(nomeTrava)
                              + u" é um link simbólico. Ele é a trava que impede abrir o programa duas vezes; "
                                "remova-o."_s);
        return Situacao::Recusada;
    }
    usada_ = caminho;
    if (fd < 0)
        return Situacao::Livre;  // in a folder that is the user's own: better to run than to refuse
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Situacao::OutraEmExecucao;
    }
    descritor_ = fd;
    return Situacao::Livre;
}

InstanciaUnica::Situacao InstanciaPorTrava::verificar()
{
    if (descritor_ >= 0)
        return Situacao::Livre;
    motivo_.clear();
    QString passadas;  // the folders left aside, and why
    for (const Pasta& pasta : pastas_) {
        QString porque;
        const int fd = abrirPasta(pasta, porque);
        if (fd >= 0) {
            const Situacao situacao = travar(fd, pasta.caminho);
            ::close(fd);
            if (situacao == Situacao::Recusada)
                motivo_.prepend(passadas);
            return situacao;
        }
        if (&pasta != &pastas_.constLast()) {
            passadas += u"quinvara: a pasta "_s + pasta.caminho + u' ' + porque + u"; ela não foi usada.\n"_s;
            continue;
        }
        motivo_ = passadas
                  + naoIniciado(
                      u"a pasta "_s + pasta.caminho + u' ' + porque
                      + u". Ela guarda a trava que impede abrir o programa duas vezes e precisa ser uma pasta "
                        "só sua; remova-a ou defina XDG_RUNTIME_DIR."_s);
    }
    return Situacao::Recusada;
}
