// Where cores.bin lives: beside the executable when the player may write in
// its folder (a per-user install), in the player's own configuration folder
// when not (a system install), with every rule of the file in either place.
// Root ignores file modes, so a folder is made read-only by a private mount.
#include "tests/falhas/apoio_falhas.h"
#include "tests/falhas/montagem_privada.h"

#include "theme/arquivo_cores.h"
#include "theme/form5.h"
#include "theme/controlador_tema.h"

#include <QCheckBox>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

constexpr Cor fundoClaro = 0x00F0F0F0;
constexpr Cor textoEscolhido = 0x000000FF;
const RegistroCores temaDoJogador{{0x0000FF00, 0x00FF00FF, 0x00808080, textoEscolhido, fundoClaro}, 0, 0};

RegistroCores coresComPadrao()
{
    return {{coresPadrao.corSecos, coresPadrao.corPeloMenos, coresPadrao.corContra, coresPadrao.corTextos,
             coresPadrao.corFundo},
            0,
            0};
}

QColor qcor(Cor c)
{
    return QColor(vermelho(c), verde(c), azul(c));
}

QString doJogador(const JanelaTeste& t)
{
    return t.configuracao.filePath(u"quinvara/cores.bin"_s);
}

QByteArray comDoisCliques(RegistroCores r)
{
    r.doisCliques = 1;
    return serializarRegistro(r);
}

// The player ticks "2 cliques pra abrir" with the mouse: its quiet save stores the record at once.
void marcarDoisCliques(Form1& j)
{
    j.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&j));
    QTest::mouseClick(j.Check1, Qt::LeftButton);
    ASSERT_TRUE(j.Check1->isChecked());
}

// "Salvar" in the colour editor, opened from its menu.
void salvarNoEditor(Form1& j)
{
    quandoModalAbrir([](QWidget* modal) {
        auto* editor = qobject_cast<Form5*>(modal);
        ASSERT_TRUE(editor);
        QTest::mouseClick(editor->Command1, Qt::LeftButton);
    });
    j.mncores->trigger();
}

#define SEM_MONTAGEM_PULA(m)                                                                                           \
    if (!(m).ok())                                                                                                     \
    GTEST_SKIP() << "no private mount namespace here: " << (m).erro().toStdString()

TEST(CoresDoJogador, PastaGravavelGuardaAoLadoDoExecutavel)
{
    JanelaTeste t;
    ASSERT_TRUE(t.iniciar());
    EXPECT_EQ(lerArquivo(caminhoCores(t)).size(), 0) << "the first load makes it empty, beside the executable";
    marcarDoisCliques(*t.janela);
    EXPECT_EQ(lerArquivo(caminhoCores(t)).toHex(' '), comDoisCliques(coresComPadrao()).toHex(' '));
    EXPECT_FALSE(QFileInfo::exists(t.configuracao.filePath(u"quinvara"_s))) << "a player's folder was made";
}

// A folder the player cannot write, as /usr/bin: what stands beside the
// executable decides only the first content of the player's file.
TEST(CoresDoJogador, PastaSoDeLeituraGuardaNaPastaDoJogador)
{
    enum class AoLado { Nada, Tema, Link, Fifo };
    struct Caso {
        const char* nome;
        AoLado aoLado;
        bool jogadorJaTem;    // the player's own file, from an earlier run
        RegistroCores visto;  // what the window shows
        QByteArray inicial;   // the player's file after start-up
    };
    const QByteArray jaGravado = serializarRegistro(temaDoJogador);
    const Caso casos[] = {
        {"first run, nothing beside", AoLado::Nada, false, coresComPadrao(), QByteArray()},
        {"a theme beside is carried over", AoLado::Tema, false, temaDoJogador, jaGravado},
        {"a link beside is not followed", AoLado::Link, false, coresComPadrao(), QByteArray()},
        {"a FIFO beside neither blocks nor is read", AoLado::Fifo, false, coresComPadrao(), QByteArray()},
        {"the player's own file wins", AoLado::Tema, true, temaDoJogador, jaGravado},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir fora;  // outlives the link to it, which Qt's clean-up would trip on
        JanelaTeste t;
        const QString alvo = fora.filePath(u"outro.txt"_s);
        const QByteArray outro = "# de outro programa, lido como cores seria um tema\n";
        escreverArquivo(alvo, outro);
        switch (c.aoLado) {
        case AoLado::Nada:
            break;
        case AoLado::Tema:
            // With the player's file present, the one beside must not be what is read.
            escreverArquivo(caminhoCores(t), c.jogadorJaTem ? serializarRegistro(coresComPadrao()) : jaGravado);
            break;
        case AoLado::Link:
            ASSERT_TRUE(QFile::link(alvo, caminhoCores(t)));
            break;
        case AoLado::Fifo:
            ASSERT_EQ(::mkfifo(QFile::encodeName(caminhoCores(t)).constData(), 0644), 0);
            break;
        }
        if (c.jogadorJaTem) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(doJogador(t)).path()));
            escreverArquivo(doJogador(t), jaGravado);
        }
        const QByteArray antesAoLado = c.aoLado == AoLado::Tema ? lerArquivo(caminhoCores(t)) : QByteArray();
        MontagemPrivada montagem;
        SEM_MONTAGEM_PULA(montagem);
        ASSERT_TRUE(montagem.tornarSoLeitura(t.pasta.path())) << montagem.erro().toStdString();

        ASSERT_TRUE(t.iniciar());
        Form1& j = *t.janela;
        EXPECT_EQ(j.tema().registro(), c.visto);
        EXPECT_EQ(j.Label4->palette().color(QPalette::WindowText), qcor(c.visto.cores[3]));
        ASSERT_TRUE(QFileInfo(doJogador(t)).isFile());
        EXPECT_FALSE(QFileInfo(doJogador(t)).isSymLink());
        EXPECT_EQ(lerArquivo(doJogador(t)).toHex(' '), c.inicial.toHex(' '));
        if (!c.jogadorJaTem) {
            struct stat info {};
            ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(doJogador(t)).path()).constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0700u) << "the player's folder is not the player's alone";
        }

        marcarDoisCliques(j);
        salvarNoEditor(j);
        EXPECT_EQ(t.mensageiro.mensagens, QStringList{u"salvo"_s}) << "the quiet save spoke, or Salvar failed";
        EXPECT_EQ(lerArquivo(doJogador(t)).toHex(' '), comDoisCliques(c.visto).toHex(' '));
        EXPECT_EQ(lerArquivo(alvo).toStdString(), outro.toStdString()) << "written through the link";
        if (c.aoLado == AoLado::Tema) {
            EXPECT_EQ(lerArquivo(caminhoCores(t)).toHex(' '), antesAoLado.toHex(' '));
        }
        if (c.aoLado == AoLado::Nada) {
            EXPECT_FALSE(QFileInfo::exists(caminhoCores(t)));
        }
    }
}

// The place is chosen once, at start-up. A folder made read-only while the
// program runs fails its saves as before; at the next start the theme moves to
// the player's folder, as it was, and is kept there.
TEST(CoresDoJogador, PastaQueFicaSoDeLeituraLevaOTemaNoInicioSeguinte)
{
    JanelaTeste t;
    escreverArquivo(caminhoCores(t), serializarRegistro(temaDoJogador));
    ASSERT_TRUE(t.iniciar());
    MontagemPrivada montagem;
    SEM_MONTAGEM_PULA(montagem);
    ASSERT_TRUE(montagem.tornarSoLeitura(t.pasta.path())) << montagem.erro().toStdString();

    salvarNoEditor(*t.janela);
    EXPECT_EQ(t.mensageiro.mensagens,
              QStringList{u"erro %1\r\n%2"_s.arg(EROFS).arg(QString::fromLocal8Bit(std::strerror(EROFS)))});
    EXPECT_FALSE(QFileInfo::exists(doJogador(t)));

    t.mensageiro.mensagens.clear();
    ASSERT_TRUE(t.iniciar());
    Form1& j = *t.janela;
    EXPECT_EQ(j.tema().registro(), temaDoJogador);
    marcarDoisCliques(j);
    EXPECT_EQ(lerArquivo(doJogador(t)).toHex(' '), comDoisCliques(temaDoJogador).toHex(' '));
    EXPECT_EQ(lerArquivo(caminhoCores(t)).toHex(' '), serializarRegistro(temaDoJogador).toHex(' '));
    EXPECT_TRUE(t.mensageiro.mensagens.isEmpty());
}

// A link in the player's folder is no more followed than one beside the
// executable: the default theme, saves that fail, the target left alone.
TEST(CoresDoJogador, LinkNaPastaDoJogadorNaoESeguido)
{
    QTemporaryDir fora;
    JanelaTeste t;
    const QString alvo = fora.filePath(u"outro.txt"_s);
    const QByteArray outro = serializarRegistro(temaDoJogador);
    escreverArquivo(alvo, outro);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(doJogador(t)).path()));
    ASSERT_TRUE(QFile::link(alvo, doJogador(t)));
    MontagemPrivada montagem;
    SEM_MONTAGEM_PULA(montagem);
    ASSERT_TRUE(montagem.tornarSoLeitura(t.pasta.path())) << montagem.erro().toStdString();

    ASSERT_TRUE(t.iniciar());
    Form1& j = *t.janela;
    EXPECT_EQ(j.tema().registro(), coresComPadrao());
    marcarDoisCliques(j);
    salvarNoEditor(j);
    EXPECT_EQ(t.mensageiro.mensagens,
              QStringList{u"erro %1\r\n%2"_s.arg(ELOOP).arg(QString::fromLocal8Bit(std::strerror(ELOOP)))});
    EXPECT_EQ(QFileInfo(doJogador(t)).symLinkTarget(), alvo);
    EXPECT_EQ(lerArquivo(alvo).toHex(' '), outro.toHex(' '));
}

// With no configuration folder yet ($XDG_CONFIG_HOME missing too), each level is made.
TEST(CoresDoJogador, CriaAsPastasQueFaltam)
{
    QTemporaryDir casa;
    QTemporaryDir programa;
    const QString pasta = casa.filePath(u".config/quinvara"_s);
    MontagemPrivada montagem;
    SEM_MONTAGEM_PULA(montagem);
    ASSERT_TRUE(montagem.tornarSoLeitura(programa.path())) << montagem.erro().toStdString();
    EXPECT_EQ(caminhoCores(programa.path(), pasta), pasta + u"/cores.bin"_s);
    EXPECT_TRUE(QFileInfo(pasta).isDir());
    EXPECT_EQ(caminhoCores(programa.path(), QString()), programa.path() + u"/cores.bin"_s)
        << "with no player's folder, beside the executable";
}

}  // namespace
