/*
 * Checks, with real folders, links and processes, the lock that lets one copy of the program run
 * at a time. InstanciaPorTrava takes a list of candidate folders in order of preference, each with
 * a flag that says whether it is the private folder, which may be created. verificar settles on
 * the first acceptable one, locks quinvara.lock in it and answers Livre, OutraEmExecucao or
 * Recusada; pasta and motivo then tell which folder was used or why one was not. The lock lasts as
 * long as the object that took it, so the tests steer the outcome by the objects' lifetimes.
 */
#include "app/instancia_unica.h"
#include "tests/common/ambiente.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Found by GoogleTest beside the type, outside the unnamed namespace.
void PrintTo(InstanciaUnica::Situacao s, std::ostream* os)
{
    using enum InstanciaUnica::Situacao;
    *os << (s == Livre ? "Livre" : s == OutraEmExecucao ? "OutraEmExecucao" : "Recusada");
}

namespace {

using Situacao = InstanciaUnica::Situacao;

// The false flag marks a folder that is taken as it stands and not created. QTemporaryDir has
// already made it for this user alone, so it is accepted.
QList<InstanciaPorTrava::Pasta> confiavel(const QTemporaryDir& pasta)
{
    return {{pasta.path(), false}};
}

QByteArray nomeLocal(const QString& caminho)
{
    return QFile::encodeName(caminho);
}

// mkdir's mode is cut by the umask, chmod's is not: under umask 022, mkdir with 0770 would give
// 0750 and the group-writable cases would test nothing. The ASSERTs return from this helper only,
// which is why it must be void.
void criarPasta(const QString& p, mode_t modo)
{
    ASSERT_EQ(::mkdir(nomeLocal(p).constData(), 0700), 0) << p.toStdString();
    ASSERT_EQ(::chmod(nomeLocal(p).constData(), modo), 0);
}

// A folder of another user's: one made in base and given away where that is
// allowed (root), else one the system already has (the root folder, for a
// plain user or for root of a user namespace). Empty when there is none.
QString pastaDeOutroUsuario(const QString& base, QString& como)
{
    const QString feita = base + u"/alheia"_s;
    // The uid needs no account behind it; it only has to differ from the user's. When chown is not
    // allowed, the folder just made stays in base, still the user's own, and the search goes on to
    // the system's folders.
    if (::mkdir(nomeLocal(feita).constData(), 0700) == 0 && ::chown(nomeLocal(feita).constData(), 4242, 4242) == 0) {
        como = u"a folder given to uid 4242"_s;
        return feita;
    }
    for (const QString& existente : {u"/"_s, u"/usr"_s, u"/etc"_s}) {
        struct stat visto {};
        // lstat does not follow links, so a link standing at one of these paths is passed over and
        // cannot be mistaken for a folder of another user.
        if (::lstat(nomeLocal(existente).constData(), &visto) == 0 && S_ISDIR(visto.st_mode)
            && visto.st_uid != ::geteuid()) {
            como = existente + u", owned by uid "_s + QString::number(visto.st_uid);
            return existente;
        }
    }
    return {};
}

// Runs once with a folder that exists and once with a private one that the first verificar has to
// create, since the lock must behave alike in both.
TEST(InstanciaUnica, SecondHolderIsRefusedUntilTheFirstEnds)
{
    for (const bool privada : {false, true}) {
        SCOPED_TRACE(privada ? "private folder" : "trusted folder");
        QTemporaryDir base;
        const QList<InstanciaPorTrava::Pasta> pasta{{privada ? base.filePath(u"quinvara-0"_s) : base.path(), privada}};
        auto primeira = std::make_unique<InstanciaPorTrava>(pasta);
        EXPECT_EQ(primeira->verificar(), Situacao::Livre);
        EXPECT_EQ(primeira->verificar(), Situacao::Livre) << "asking again must not refuse itself";
        // A second object in the same process is refused just as a second process would be, so the
        // lock must belong to the open file. A lock owned by the process, such as fcntl's record
        // locks, would let this one through.
        InstanciaPorTrava segunda(pasta);
        EXPECT_EQ(segunda.verificar(), Situacao::OutraEmExecucao);
        EXPECT_TRUE(segunda.motivo().isEmpty());
        primeira.reset();
        // segunda is still alive here, so a free answer also shows that its refused attempt left
        // no lock behind.
        InstanciaPorTrava terceira(pasta);
        EXPECT_EQ(terceira.verificar(), Situacao::Livre);
    }
}

TEST(InstanciaUnica, KilledHolderNeverBlocksTheNextStart)
{
    QTemporaryDir pasta;
    int canal[2];
    ASSERT_EQ(pipe(canal), 0);
    // The parent forks before it makes any lock of its own, so the child is the only holder. The
    // byte sent through the pipe tells the parent that the lock is taken; without it the parent
    // could look too early and find the folder free.
    const pid_t filho = fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        InstanciaPorTrava trava(confiavel(pasta));
        const char pronto = trava.verificar() == Situacao::Livre ? 's' : 'n';
        (void)!write(canal[1], &pronto, 1);
        // The child stays here until SIGKILL, which lets no destructor run, so only the system can
        // release the lock. _exit is there for the same process: a plain return would carry on
        // with the test run in the child and delete the temporary folder under the parent.
        pause();
        _exit(0);
    }
    char pronto = 0;
    ASSERT_EQ(read(canal[0], &pronto, 1), 1);
    ASSERT_EQ(pronto, 's');
    {
        InstanciaPorTrava enquantoVivo(confiavel(pasta));
        EXPECT_EQ(enquantoVivo.verificar(), Situacao::OutraEmExecucao);
    }
    kill(filho, SIGKILL);
    // kill only sends the signal. Waiting for the child to end makes sure that its files are
    // closed, and the lock with them, before the next object asks.
    waitpid(filho, nullptr, 0);
    InstanciaPorTrava depois(confiavel(pasta));
    EXPECT_EQ(depois.verificar(), Situacao::Livre);
    close(canal[0]);
    close(canal[1]);
}

// The private folder, as a mistake or someone else may have left it (another
// user's folder in its place: FolderOfAnotherUserIsNeverUsed).
TEST(InstanciaUnica, PrivateFolderIsUsedOnlyWhenItIsTheUsersAlone)
{
    struct Caso {
        const char* nome;
        std::function<void(const QString& pasta, const QString& fora)> preparar;
        QString razao;    // empty: the folder is used
        mode_t modo = 0;  // the used folder's mode afterwards
    };
    const auto criar = criarPasta;
    // What decides the mode cases is the write bit for group or others, 0022: 0755 has neither and
    // is kept unchanged, 0770 has 0020, and 01777 has both. The sticky bit does not help, because
    // others could still create files there.
    const Caso casos[] = {
        {"missing: made 0700", [](const QString&, const QString&) {}, {}, 0700},
        {"already there, 0700", [&](const QString& p, const QString&) { criar(p, 0700); }, {}, 0700},
        {"already there, 0755: left as it is", [&](const QString& p, const QString&) { criar(p, 0755); }, {}, 0755},
        {"a link to a folder of the user's",
         [&](const QString& p, const QString& fora) {
             criar(fora, 0700);
             ASSERT_TRUE(QFile::link(fora, p));
         },
         u"é um link simbólico"_s},
        {"a dangling link", [](const QString& p, const QString& fora) { ASSERT_TRUE(QFile::link(fora, p)); },
         u"é um link simbólico"_s},
        {"a file",
         [](const QString& p, const QString&) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         u"não é uma pasta"_s},
        {"writable by its group", [&](const QString& p, const QString&) { criar(p, 0770); },
         u"pode ser alterada por outros usuários"_s},
        {"writable by all, sticky", [&](const QString& p, const QString&) { criar(p, 01777); },
         u"pode ser alterada por outros usuários"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir base;
        const QString pasta = base.filePath(u"quinvara-0"_s);
        const QString fora = base.filePath(u"outra"_s);
        c.preparar(pasta, fora);
        // Noted before verificar runs, so that the last check can tell a target that was there
        // already from one created through a dangling link.
        const bool foraExistia = QFileInfo::exists(fora);

        InstanciaPorTrava trava(QList<InstanciaPorTrava::Pasta>{{pasta, true}});
        // With no umask to take bits away, the mode is what the program asked for.
        const mode_t mascara = ::umask(0);
        // A umask of 077 would turn a careless 0777 into 0700 and hide it. The umask belongs to
        // the whole process, so it is put back straight after the call.
        const Situacao situacao = trava.verificar();
        ::umask(mascara);
        if (c.razao.isEmpty()) {
            EXPECT_EQ(situacao, Situacao::Livre);
            struct stat visto {};
            ASSERT_EQ(::lstat(QFile::encodeName(pasta).constData(), &visto), 0);
            EXPECT_TRUE(S_ISDIR(visto.st_mode));
            EXPECT_EQ(visto.st_uid, ::geteuid());
            // 07777 drops the file type and keeps the permission and special bits: a folder's
            // 040700 becomes 0700.
            EXPECT_EQ(visto.st_mode & 07777, c.modo)
                << "mode " << std::oct << (visto.st_mode & 07777) << " instead of " << c.modo;
            EXPECT_TRUE(QFileInfo::exists(pasta + u"/quinvara.lock"_s));
            continue;
        }
        EXPECT_EQ(situacao, Situacao::Recusada);
        EXPECT_TRUE(trava.motivo().contains(pasta + u' ' + c.razao)) << trava.motivo().toStdString();
        EXPECT_FALSE(QFileInfo::exists(pasta + u"/quinvara.lock"_s)) << "a lock was made in a folder refused";
        EXPECT_FALSE(QFileInfo::exists(fora + u"/quinvara.lock"_s)) << "a lock was made through the link";
        EXPECT_EQ(QFileInfo::exists(fora), foraExistia) << "the link's target was created";
    }
}

TEST(InstanciaUnica, RefusalSaysWhatAndWhatToDo)
{
    QTemporaryDir base;
    const QString pasta = base.filePath(u"quinvara-0"_s);
    ASSERT_TRUE(QFile::link(base.filePath(u"nada"_s), pasta));
    InstanciaPorTrava trava(QList<InstanciaPorTrava::Pasta>{{pasta, true}});
    ASSERT_EQ(trava.verificar(), Situacao::Recusada);
    EXPECT_EQ(trava.motivo(), u"quinvara: o programa não foi iniciado: a pasta "_s + pasta
                                  + u" é um link simbólico. Ela guarda a trava que impede abrir o programa duas "
                                    "vezes e precisa ser uma pasta só sua; remova-a ou defina XDG_RUNTIME_DIR."_s);

    // Only the last folder of the path is ever made. With nao-existe missing the creation fails
    // with ENOENT, and the system's own text for that error must appear in the reason; it comes
    // from strerror, so the check holds in any language.
    InstanciaPorTrava semPai(QList<InstanciaPorTrava::Pasta>{{base.filePath(u"nao-existe/quinvara-0"_s), true}});
    ASSERT_EQ(semPai.verificar(), Situacao::Recusada);
    EXPECT_TRUE(
        semPai.motivo().contains(u"não pôde ser criada ("_s + QString::fromLocal8Bit(std::strerror(ENOENT)) + u')'))
        << semPai.motivo().toStdString();
}

// XDG_RUNTIME_DIR holds the lock only when it is a folder of the user's alone;
// otherwise the private folder in the temporary folder does.
TEST(InstanciaUnica, RuntimeFolderIsUsedOnlyWhenItIsTheUsersAlone)
{
    struct Caso {
        const char* nome;
        std::function<void(const QString& xdg, const QString& fora)> preparar;  // nothing: XDG_RUNTIME_DIR unset
        bool usada;
    };
    // Here an unsuitable folder is not an error, unlike in the private case: the program falls
    // back on the private one and still starts. A missing folder is left missing, too, since
    // XDG_RUNTIME_DIR is not the program's to create.
    const Caso casos[] = {
        {"0700, the user's", [](const QString& p, const QString&) { criarPasta(p, 0700); }, true},
        {"0755, the user's", [](const QString& p, const QString&) { criarPasta(p, 0755); }, true},
        {"unset", nullptr, false},
        {"missing", [](const QString&, const QString&) {}, false},
        {"writable by its group", [](const QString& p, const QString&) { criarPasta(p, 0770); }, false},
        {"writable by all, sticky", [](const QString& p, const QString&) { criarPasta(p, 01777); }, false},
        {"a link to a folder of the user's",
         [](const QString& p, const QString& fora) {
             criarPasta(fora, 0700);
             ASSERT_TRUE(QFile::link(fora, p));
         },
         false},
        {"a file",
         [](const QString& p, const QString&) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir base;
        const QString xdg = base.filePath(u"run"_s);
        const QString fora = base.filePath(u"outra"_s);
        const QString temporaria = base.filePath(u"tmp"_s);
        criarPasta(temporaria, 0700);
        // The fallback's name ends in the user's number, so uid 1000 gets quinvara-1000 inside
        // TMPDIR. TMPDIR points into base to keep the test away from a lock that a running copy
        // may hold.
        const QString privada = temporaria + u"/quinvara-"_s + QString::number(::getuid());
        Ambiente ambiente;
        ambiente.definir("TMPDIR", nomeLocal(temporaria));
        if (c.preparar) {
            c.preparar(xdg, fora);
            ambiente.definir("XDG_RUNTIME_DIR", nomeLocal(xdg));
        } else {
            ambiente.definir("XDG_RUNTIME_DIR", std::nullopt);
        }

        // Built without a list, it works out its folders from the environment, so the variables
        // have to be set before this line.
        InstanciaPorTrava trava;
        EXPECT_EQ(trava.verificar(), Situacao::Livre) << trava.motivo().toStdString();
        EXPECT_EQ(trava.pasta(), c.usada ? xdg : privada);
        EXPECT_TRUE(QFileInfo::exists(trava.pasta() + u"/quinvara.lock"_s));
        if (!c.usada) {
            EXPECT_FALSE(QFileInfo::exists(xdg + u"/quinvara.lock"_s)) << "a lock was made in a folder left aside";
            EXPECT_FALSE(QFileInfo::exists(fora + u"/quinvara.lock"_s)) << "a lock was made through the link";
        }
        // It must work out the same folder from the same environment. Two starts that chose
        // differently would each find their lock free and both run.
        InstanciaPorTrava segunda;
        EXPECT_EQ(segunda.verificar(), Situacao::OutraEmExecucao) << "a second start must meet the first";
    }
    Ambiente vazia;
    vazia.definir("XDG_RUNTIME_DIR", QByteArray());
    EXPECT_EQ(InstanciaPorTrava::pastasPadrao().size(), 1) << "an empty XDG_RUNTIME_DIR is no folder";
}

// Whoever runs the suite, root or a plain user.
TEST(InstanciaUnica, FolderOfAnotherUserIsNeverUsed)
{
    QTemporaryDir base;
    QString como;
    const QString alheia = pastaDeOutroUsuario(base.path(), como);
    // Leaves the test here, reported as skipped and not as passed.
    if (alheia.isEmpty())
        GTEST_SKIP() << "no folder of another user here: uid " << ::geteuid()
                     << " may not give a folder away, and owns /, /usr and /etc";
    SCOPED_TRACE(como.toStdString());

    InstanciaPorTrava comoPrivada(QList<InstanciaPorTrava::Pasta>{{alheia, true}});
    EXPECT_EQ(comoPrivada.verificar(), Situacao::Recusada);
    EXPECT_TRUE(comoPrivada.motivo().contains(u"a pasta "_s + alheia + u" pertence a outro usuário."_s))
        << comoPrivada.motivo().toStdString();
    EXPECT_FALSE(QFileInfo::exists(alheia + u"/quinvara.lock"_s));

    const QString privada = base.filePath(u"quinvara-0"_s);
    // The order of the list is the order of preference. The foreign folder comes first and is
    // passed over, so the lock ends up in the private one, which is created on the way.
    InstanciaPorTrava comoXdg(QList<InstanciaPorTrava::Pasta>{{alheia, false}, {privada, true}});
    EXPECT_EQ(comoXdg.verificar(), Situacao::Livre);
    EXPECT_EQ(comoXdg.pasta(), privada);
    EXPECT_FALSE(QFileInfo::exists(alheia + u"/quinvara.lock"_s));

    // Neither can be used: both reasons, one line each.
    const QString link = base.filePath(u"quinvara-1"_s);
    ASSERT_TRUE(QFile::link(base.filePath(u"nada"_s), link));
    InstanciaPorTrava nenhuma(QList<InstanciaPorTrava::Pasta>{{alheia, false}, {link, true}});
    EXPECT_EQ(nenhuma.verificar(), Situacao::Recusada);
    // A folder passed over gets a line that says it was not used, and the last one gets the line
    // that says the program did not start. The first line appears here because nothing after it
    // could be used.
    EXPECT_EQ(nenhuma.motivo(), u"quinvara: a pasta "_s + alheia + u" pertence a outro usuário; ela não foi usada.\n"_s
                                    + u"quinvara: o programa não foi iniciado: a pasta "_s + link
                                    + u" é um link simbólico. Ela guarda a trava que impede abrir o programa duas "
                                      "vezes e precisa ser uma pasta só sua; remova-a ou defina XDG_RUNTIME_DIR."_s);
}

// A lock file that is a link is neither followed nor taken: nothing it names
// is created or locked, and the program says why instead of starting.
TEST(InstanciaUnica, LockIsNeverOpenedThroughALink)
{
    for (const bool pendente : {false, true}) {
        for (const bool criar : {false, true}) {
            SCOPED_TRACE(std::string(pendente ? "dangling link" : "link to a file")
                         + (criar ? ", private folder" : ", runtime folder"));
            QTemporaryDir base;
            const QString pasta = base.filePath(u"run"_s);
            // The folder itself passes the checks for either flag, so the link inside it is the
            // only thing left to refuse.
            criarPasta(pasta, 0700);
            const QString alvo = base.filePath(u"alvo"_s);
            if (!pendente) {
                QFile f(alvo);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("dados");
            }
            ASSERT_TRUE(QFile::link(alvo, pasta + u"/quinvara.lock"_s));

            InstanciaPorTrava trava(QList<InstanciaPorTrava::Pasta>{{pasta, criar}});
            EXPECT_EQ(trava.verificar(), Situacao::Recusada);
            EXPECT_EQ(trava.motivo(), u"quinvara: o programa não foi iniciado: o arquivo "_s + pasta
                                          + u"/quinvara.lock é um link simbólico. Ele é a trava que impede abrir o "
                                            "programa duas vezes; remova-o."_s);
            EXPECT_EQ(QFileInfo::exists(alvo), !pendente) << "the link's target was created";
            if (!pendente) {
                QFile f(alvo);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                EXPECT_EQ(f.readAll(), "dados");
                // trava is still alive, so a lock it had taken on the target would still be held.
                // LOCK_NB makes flock fail at once in that case, where a plain LOCK_EX would wait
                // for ever. The contents read above show that the target was not emptied either.
                EXPECT_EQ(::flock(f.handle(), LOCK_EX | LOCK_NB), 0) << "the link's target was locked";
            }
        }
    }
}

}  // namespace
