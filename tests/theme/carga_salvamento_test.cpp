#include "apoio_tema.h"
#include "theme/arquivo_cores.h"
#include "theme/form5.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace {

constexpr Cor verde = 0x0000FF00;

TEST(CarregarCores, ArquivoPorConteudo)
{
    enum class Tipo { Bytes, Ausente, Pasta };
    struct Caso {
        const char* nome;
        Tipo tipo;
        QByteArray conteudo;
        Tema tema;          // after the theme steps of the start-up
        QList<int> check1;  // the values Check1 was given
        bool salvouQuieto;  // Check1 changed: the quiet save made the editor
        QByteArray depois;  // the file afterwards (Bytes and Ausente)
    };
    const QByteArray soFundo = bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x56, 0x34, 0x12, 0, 0, 0, 0, 0});
    const QByteArray comDoisCliques = bytes(
        {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0, 13, 14, 15, 0, 0, 0, 1, 0});
    const QByteArray automatico = bytes(
        {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0, 0xFF, 0xFF, 0xFF, 0, 1, 0, 0, 0});
    const QByteArray longo = comDoisCliques + bytes({0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5});
    const Tema distintos{0x00030201, 0x00060504, 0x00090807, 0x000C0B0A, 0x000F0E0D, 0};
    const Caso casos[] = {
        {"padrao gravado", Tipo::Bytes, registroPadrao, coresPadrao, {0}, false, registroPadrao},
        {"so o fundo", Tipo::Bytes, soFundo, {0, 0, 0, 0, 0x00123456, 0}, {0}, false, soFundo},
        {"cinco zeros", Tipo::Bytes, QByteArray(24, '\0'), coresPadrao, {0}, false, QByteArray(24, '\0')},
        {"dois cliques", Tipo::Bytes, comDoisCliques, distintos, {1}, true, comDoisCliques},
        {"30 bytes e dois cliques", Tipo::Bytes, longo, distintos, {1}, true, longo},
        {"texto automatico: derivado, nao gravado",
         Tipo::Bytes,
         automatico,
         {0x00030201, 0x00060504, 0x00090807, 0x00000000, 0x00FFFFFF, 1},
         {0},
         false,
         automatico},
        {"sete bytes",
         Tipo::Bytes,
         registroPadrao.left(7),
         {0x00FF0000, 0x0000FFFF, 0, 0, 0, 0},
         {0},
         false,
         registroPadrao.left(7)},
        {"ausente", Tipo::Ausente, {}, coresPadrao, {0}, false, QByteArray()},
        {"pasta no lugar do arquivo", Tipo::Pasta, {}, coresPadrao, {}, false, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        JanelaPrincipalFalsa janela;
        if (c.tipo == Tipo::Bytes)
            escreverArquivo(janela.caminho, c.conteudo);
        if (c.tipo == Tipo::Pasta) {
            ASSERT_TRUE(QDir().mkpath(janela.caminho));
        }

        janela.iniciar();

        EXPECT_EQ(janela.controlador->tema(), c.tema);
        EXPECT_EQ(janela.check1Recebido, c.check1);
        EXPECT_EQ(janela.controlador->editorExistente() != nullptr, c.salvouQuieto);
        if (janela.controlador->editorExistente()) {
            EXPECT_FALSE(janela.controlador->editorExistente()->isVisible());
        }
        EXPECT_TRUE(janela.mensageiro.mensagens.isEmpty());
        if (c.tipo == Tipo::Pasta) {
            EXPECT_TRUE(QFileInfo(janela.caminho).isDir());
        } else {
            ASSERT_TRUE(QFileInfo::exists(janela.caminho));
            EXPECT_EQ(lerArquivo(janela.caminho).toHex(' '), c.depois.toHex(' '));
        }
    }
}

TEST(CarregarCores, PadraoNaMemoriaPreservaOsInterruptoresLidos)
{
    JanelaPrincipalFalsa janela;
    escreverArquivo(janela.caminho, QByteArray(20, '\0') + bytes({1, 0, 0, 0}));
    janela.iniciar();
    const RegistroCores esperado{{0x00FF0000, 0x0000FFFF, 0x000000FF, 0x00FFFFFF, 0}, 1, 0};
    EXPECT_EQ(janela.controlador->registro(), esperado);
    EXPECT_EQ(janela.controlador->tema(), coresPadrao);  // switch off, white text
}

// Five black colours saved with "2 cliques" ticked: the load's quiet save makes
// the editor from the zeros, then the default rule applies. A later change of
// Check1 must keep the default theme and the marks, not turn everything black.
TEST(CarregarCores, EditorFeitoNaCargaMostraOPadraoQueVigora)
{
    JanelaPrincipalFalsa janela;
    escreverArquivo(janela.caminho, QByteArray(22, '\0') + bytes({1, 0}));
    janela.iniciar();
    ASSERT_NE(janela.controlador->editorExistente(), nullptr);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(janela.controlador->editorExistente()->corAmostra(i), janela.controlador->registro().cores[i]);

    janela.tabuleiro.pintar(0, Coluna::Um, coresPadrao.corSecos);
    janela.tabuleiro.pintar(0, Coluna::X, coresPadrao.corPeloMenos);
    janela.check1.setChecked(false);

    EXPECT_EQ(janela.controlador->tema(), coresPadrao);
    EXPECT_EQ(janela.tabuleiro.cor(0, Coluna::Um), coresPadrao.corSecos);
    EXPECT_EQ(janela.tabuleiro.cor(0, Coluna::X), coresPadrao.corPeloMenos);
    EXPECT_EQ(lerArquivo(janela.caminho).toHex(' '), registroPadrao.toHex(' '));
}

TEST(SalvarCores, Check1GravaORegistroInteiroDeUmaVez)
{
    JanelaPrincipalFalsa janela;
    janela.iniciar();
    EXPECT_EQ(lerArquivo(janela.caminho).size(), 0);  // the load created it empty

    janela.check1.setChecked(true);
    QByteArray esperado = registroPadrao;
    esperado[22] = 1;
    EXPECT_EQ(lerArquivo(janela.caminho).toHex(' '), esperado.toHex(' '));

    janela.check1.setChecked(false);
    EXPECT_EQ(lerArquivo(janela.caminho).toHex(' '), registroPadrao.toHex(' '));
    EXPECT_TRUE(janela.mensageiro.mensagens.isEmpty());
}

TEST(SalvarCores, ArquivoLongoGuardaOsBytesAlemDo24)
{
    JanelaPrincipalFalsa janela;
    const QByteArray cauda = bytes({0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5});
    escreverArquivo(janela.caminho, registroPadrao + cauda);
    janela.iniciar();
    janela.controlador->editor()->definirAmostra(0, verde);

    EXPECT_TRUE(janela.controlador->salvarCores(true));
    const QByteArray esperado = bytes({0x00, 0xFF, 0x00, 0x00}) + registroPadrao.mid(4) + cauda;
    EXPECT_EQ(lerArquivo(janela.caminho).toHex(' '), esperado.toHex(' '));
}

// Root ignores permissions, so the failing file is a folder of that name.
TEST(SalvarCores, FalhaMostraCodigoETextoEMantemONovoTemaNaMemoria)
{
    for (bool mostrarErro : {true, false}) {
        SCOPED_TRACE(mostrarErro);
        JanelaPrincipalFalsa janela;
        ASSERT_TRUE(QDir().mkpath(janela.caminho));
        janela.iniciar();
        janela.tabuleiro.pintar(3, Coluna::Dois, coresPadrao.corSecos);
        janela.controlador->editor()->definirAmostra(0, verde);

        EXPECT_FALSE(janela.controlador->salvarCores(mostrarErro));

        const QStringList esperadas{
            QStringLiteral("erro %1\r\n%2").arg(EISDIR).arg(QString::fromLocal8Bit(std::strerror(EISDIR)))};
        EXPECT_EQ(janela.mensageiro.mensagens, mostrarErro ? esperadas : QStringList());
        EXPECT_EQ(janela.controlador->tema().corSecos, verde);
        EXPECT_EQ(janela.controlador->registro().cores[0], verde);
        EXPECT_EQ(janela.tabuleiro.cor(3, Coluna::Dois), verde);
        EXPECT_TRUE(QFileInfo(janela.caminho).isDir());
    }
}

class RepinturaNoSalvamento : public ::testing::Test {
protected:
    struct Casa {
        int linha;
        Coluna coluna;
        Marca marca;
    };
    static constexpr Casa casas[] = {
        {0, Coluna::Um, Marca::Seco},     {0, Coluna::X, Marca::Nenhuma},     {1, Coluna::X, Marca::PeloMenos},
        {2, Coluna::Dois, Marca::Contra}, {13, Coluna::Um, Marca::PeloMenos}, {13, Coluna::Dois, Marca::Seco},
        {7, Coluna::Um, Marca::Nenhuma},
    };

    void SetUp() override
    {
        janela.iniciar();
        for (const Casa& c : casas)
            janela.tabuleiro.pintar(c.linha, c.coluna, corDe(c.marca, janela.controlador->tema()));
    }

    static Cor corDe(Marca marca, const Tema& tema)
    {
        switch (marca) {
        case Marca::Seco:
            return tema.corSecos;
        case Marca::PeloMenos:
            return tema.corPeloMenos;
        case Marca::Contra:
            return tema.corContra;
        case Marca::Nenhuma:
            break;
        }
        return corBranca;
    }

    void salvarComAmostra(int indice, Cor cor)
    {
        janela.controlador->editor()->definirAmostra(indice, cor);
        ASSERT_TRUE(janela.controlador->salvarCores(true));
    }

    JanelaPrincipalFalsa janela;
};

TEST_F(RepinturaNoSalvamento, CoresTrocadasMantemOTipoDeCadaMarca)
{
    janela.controlador->editor()->definirAmostra(0, coresPadrao.corPeloMenos);
    salvarComAmostra(1, coresPadrao.corSecos);

    const Tema& tema = janela.controlador->tema();
    ASSERT_EQ(tema.corSecos, coresPadrao.corPeloMenos);
    for (const Casa& c : casas) {
        SCOPED_TRACE(testing::Message() << c.linha << "/" << static_cast<int>(c.coluna));
        EXPECT_EQ(janela.tabuleiro.cor(c.linha, c.coluna), corDe(c.marca, tema));
    }
}

TEST_F(RepinturaNoSalvamento, MarcaBrancaDepoisSalvaPintaTodaCaixaBranca)
{
    salvarComAmostra(2, corBranca);
    salvarComAmostra(2, verde);

    for (const Casa& c : casas) {
        SCOPED_TRACE(testing::Message() << c.linha << "/" << static_cast<int>(c.coluna));
        const bool eraBranca = c.marca == Marca::Nenhuma || c.marca == Marca::Contra;
        EXPECT_EQ(janela.tabuleiro.cor(c.linha, c.coluna), eraBranca ? verde : corDe(c.marca, coresPadrao));
    }
    EXPECT_EQ(janela.tabuleiro.cor(5, Coluna::X), verde);  // never painted at all
}

}  // namespace
