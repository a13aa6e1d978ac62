// cores.bin that the program can read but not keep: damaged switches, a
// read-only file, a full disk, a link in its place. The other rows of the table (missing, short,
// long, a folder in its place) are the theme's own tests.
#include "tests/falhas/apoio_falhas.h"
#include "tests/falhas/montagem_privada.h"

#include "theme/arquivo_cores.h"
#include "theme/form5.h"
#include "theme/controlador_tema.h"
#include "theme/texto_automatico.h"

#include <QCheckBox>
#include <QColor>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

constexpr Cor textoEscolhido = 0x000000FF;
constexpr Cor fundoClaro = 0x00F0F0F0;

RegistroCores registroCom(std::int16_t automatico, std::int16_t doisCliques)
{
    return {{0x00FF0000, 0x0000FFFF, 0x000000FF, textoEscolhido, fundoClaro}, automatico, doisCliques};
}

QColor qcor(Cor c)
{
    return QColor(vermelho(c), verde(c), azul(c));
}

QString mensagemDeErro(int codigo)
{
    return u"erro "_s + QString::number(codigo) + u"\r\n"_s + QString::fromLocal8Bit(std::strerror(codigo));
}

// Any value but 0 counts as on; the quiet save that a ticked box runs stores 1.
TEST(InterruptoresDanificados, QualquerValorDiferenteDeZeroLigaEOCliqueGrava1)
{
    struct Caso {
        std::int16_t automatico;
        std::int16_t doisCliques;
    };
    const Caso casos[] = {{2, 0}, {-1, 0}, {0x0100, 0}, {0, 2}, {0, -1}, {0, 0x0100}, {-32768, 7}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.automatico << "/" << c.doisCliques);
        JanelaTeste t;
        const QByteArray gravado = serializarRegistro(registroCom(c.automatico, c.doisCliques));
        escreverArquivo(caminhoCores(t), gravado);
        ASSERT_TRUE(t.iniciar());
        Form1& j = *t.janela;

        const Cor texto = c.automatico != 0 ? calcularCorTexto(fundoClaro) : textoEscolhido;
        EXPECT_EQ(j.Label4->palette().color(QPalette::WindowText), qcor(texto));
        EXPECT_EQ(j.Check1->isChecked(), c.doisCliques != 0);
        const QByteArray esperado = c.doisCliques != 0 ? serializarRegistro(registroCom(c.automatico, 1)) : gravado;
        EXPECT_EQ(lerArquivo(caminhoCores(t)).toHex(' '), esperado.toHex(' '));
        EXPECT_TRUE(t.mensageiro.mensagens.isEmpty());
    }
}

// Root ignores file modes, so the file is made read-only by a mount; its
// folder stays writable, so the file stays the one beside the executable.
TEST(CoresSoDeLeitura, CarregaOTemaEFalhaAoGravarSemPerderOArquivo)
{
    for (std::int16_t doisCliques : {std::int16_t(0), std::int16_t(1)}) {
        SCOPED_TRACE(doisCliques);
        JanelaTeste t;
        const QByteArray gravado = serializarRegistro(registroCom(0, doisCliques));
        escreverArquivo(caminhoCores(t), gravado);
        MontagemPrivada montagem;
        if (!montagem.ok())
            GTEST_SKIP() << "no private mount namespace here: " << montagem.erro().toStdString();
        ASSERT_TRUE(montagem.tornarSoLeitura(caminhoCores(t))) << montagem.erro().toStdString();

        ASSERT_TRUE(t.iniciar());
        Form1& j = *t.janela;
        EXPECT_EQ(j.Label4->palette().color(QPalette::WindowText), qcor(textoEscolhido));
        EXPECT_EQ(j.Check1->isChecked(), doisCliques != 0);

        j.Check1->setChecked(doisCliques == 0);  // its quiet save fails without a word
        EXPECT_TRUE(t.mensageiro.mensagens.isEmpty());
        EXPECT_FALSE(j.tema().salvarCores(true));
        EXPECT_EQ(t.mensageiro.mensagens, QStringList{mensagemDeErro(EROFS)});
        EXPECT_EQ(lerArquivo(caminhoCores(t)).toHex(' '), gravado.toHex(' '));
    }
}

// A tmpfs filled to the last block: the load creates an empty file, every save fails.
TEST(CoresDiscoCheio, PadraoNaTelaEArquivoFicaVazio)
{
    JanelaTeste t;
    MontagemPrivada montagem;
    if (!montagem.ok())
        GTEST_SKIP() << "no private mount namespace here: " << montagem.erro().toStdString();
    ASSERT_TRUE(montagem.montarTmpfs(t.pasta.path(), u"size=64k,mode=0755"_s)) << montagem.erro().toStdString();
    {
        QFile enchimento(t.pasta.filePath(u"enchimento"_s));
        ASSERT_TRUE(enchimento.open(QIODevice::WriteOnly));
        const QByteArray bloco(4096, 'x');
        while (enchimento.write(bloco) == bloco.size() && enchimento.flush()) {}
    }

    ASSERT_TRUE(t.iniciar());
    Form1& j = *t.janela;
    EXPECT_EQ(j.Label4->palette().color(QPalette::WindowText), qcor(coresPadrao.corTextos));
    ASSERT_TRUE(QFileInfo::exists(caminhoCores(t)));

    j.Check1->setChecked(true);
    EXPECT_TRUE(t.mensageiro.mensagens.isEmpty());
    EXPECT_FALSE(j.tema().salvarCores(true));
    EXPECT_EQ(t.mensageiro.mensagens, QStringList{mensagemDeErro(ENOSPC)});
    EXPECT_EQ(lerArquivo(caminhoCores(t)).size(), 0);
    EXPECT_TRUE(j.Check1->isChecked());
}

// A link named cores.bin, to a file of another program or to nothing: start-up,
// "2 cliques pra abrir", "Salvar" and "Restaurar Padrão" neither read, write nor
// create through it. The player sees the default theme and the saves fail as
// on a folder that cannot be written.
TEST(CoresComoLink, NadaPassaPeloLink)
{
    // Read as a theme it would be colours and a ticked box, and the quiet save
    // at start-up would write into it.
    const QByteArray outro = "# outro programa\nchave=valor\nmais=texto\n";
    for (const bool alvoExiste : {true, false}) {
        SCOPED_TRACE(alvoExiste ? "para um arquivo" : "pendente");
        JanelaTeste t;
        QTemporaryDir fora;
        const QString alvo = fora.filePath(u"config.txt"_s);
        if (alvoExiste)
            escreverArquivo(alvo, outro);
        ASSERT_TRUE(QFile::link(alvo, caminhoCores(t)));
        const auto intacto = [&](const char* passo) {
            SCOPED_TRACE(passo);
            EXPECT_EQ(QFileInfo(caminhoCores(t)).symLinkTarget(), alvo);
            EXPECT_EQ(QFileInfo::exists(alvo), alvoExiste) << "the link's target was created";
            if (alvoExiste) {
                EXPECT_EQ(lerArquivo(alvo).toStdString(), outro.toStdString());
            }
        };

        ASSERT_TRUE(t.iniciar());
        Form1& j = *t.janela;
        EXPECT_EQ(j.Label4->palette().color(QPalette::WindowText), qcor(coresPadrao.corTextos));
        EXPECT_FALSE(j.Check1->isChecked());
        EXPECT_TRUE(t.mensageiro.mensagens.isEmpty());
        intacto("start-up");

        j.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&j));
        QTest::mouseClick(j.Check1, Qt::LeftButton);
        EXPECT_TRUE(j.Check1->isChecked());
        EXPECT_TRUE(t.mensageiro.mensagens.isEmpty()) << "the quiet save spoke";
        intacto("2 cliques pra abrir");

        for (QPushButton* Form5::*botao : {&Form5::Command1, &Form5::Command2}) {
            quandoModalAbrir([botao](QWidget* modal) {
                auto* editor = qobject_cast<Form5*>(modal);
                ASSERT_TRUE(editor);
                QTest::mouseClick(editor->*botao, Qt::LeftButton);
            });
            j.mncores->trigger();
        }
        EXPECT_EQ(t.mensageiro.mensagens, (QStringList{mensagemDeErro(ELOOP), mensagemDeErro(ELOOP)}));
        intacto("Salvar, Restaurar Padrão");
    }
}

}  // namespace
