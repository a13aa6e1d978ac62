#include "common/caixa_cor.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(CaixaCor, BotaoSoltoPorBotaoECliqueSoComOEsquerdo)
{
    struct Caso {
        Qt::MouseButton botao;
        QList<int> soltos;
        int cliques;
    };
    const Caso casos[] = {
        {Qt::LeftButton, {1}, 1}, {Qt::RightButton, {2}, 0}, {Qt::MiddleButton, {4}, 0}, {Qt::BackButton, {}, 0}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(static_cast<int>(c.botao));
        CaixaCor caixa;
        caixa.resize(20, 20);
        QSignalSpy soltos(&caixa, &CaixaCor::botaoSolto);
        QSignalSpy cliques(&caixa, &CaixaCor::clicado);
        QTest::mouseClick(&caixa, c.botao);
        QList<int> recebidos;
        for (const QList<QVariant>& s : soltos)
            recebidos << s.at(0).toInt();
        EXPECT_EQ(recebidos, c.soltos);
        EXPECT_EQ(cliques.size(), c.cliques);
    }
}

TEST(CaixaCor, SoltarForaOuSemPressionarNaoEClique)
{
    CaixaCor caixa;
    caixa.resize(20, 20);
    QSignalSpy soltos(&caixa, &CaixaCor::botaoSolto);
    QSignalSpy cliques(&caixa, &CaixaCor::clicado);

    QTest::mousePress(&caixa, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&caixa, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseRelease(&caixa, Qt::LeftButton, {}, QPoint(5, 5));  // no press before it

    EXPECT_EQ(soltos.size(), 2);
    EXPECT_EQ(cliques.size(), 0);
}

TEST(CaixaCor, PintaSuaCor)
{
    CaixaCor caixa;
    caixa.resize(10, 10);
    EXPECT_EQ(caixa.cor(), corBranca);
    for (Cor cor : {0x00FF0000, 0x000080FF}) {
        caixa.definirCor(cor);
        EXPECT_EQ(caixa.cor(), cor);
        const QImage imagem = caixa.grab().toImage();
        EXPECT_EQ(imagem.pixelColor(5, 5), QColor(vermelho(cor), verde(cor), azul(cor)));
    }
}

}  // namespace
