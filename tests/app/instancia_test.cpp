#include "app/instancia_unica.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

TEST(InstanciaUnica, SecondHolderIsRefusedUntilTheFirstEnds)
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(u"quinvara.lock"_s);
    auto primeira = std::make_unique<InstanciaPorTrava>(caminho);
    EXPECT_FALSE(primeira->outraEmExecucao());
    EXPECT_FALSE(primeira->outraEmExecucao()) << "asking again must not refuse itself";
    InstanciaPorTrava segunda(caminho);
    EXPECT_TRUE(segunda.outraEmExecucao());
    primeira.reset();
    InstanciaPorTrava terceira(caminho);
    EXPECT_FALSE(terceira.outraEmExecucao());
}

TEST(InstanciaUnica, KilledHolderNeverBlocksTheNextStart)
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(u"quinvara.lock"_s);
    int canal[2];
    ASSERT_EQ(pipe(canal), 0);
    const pid_t filho = fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        InstanciaPorTrava trava(caminho);
        const char pronto = trava.outraEmExecucao() ? 'n' : 's';
        (void)!write(canal[1], &pronto, 1);
        pause();
        _exit(0);
    }
    char pronto = 0;
    ASSERT_EQ(read(canal[0], &pronto, 1), 1);
    ASSERT_EQ(pronto, 's');
    {
        InstanciaPorTrava enquantoVivo(caminho);
        EXPECT_TRUE(enquantoVivo.outraEmExecucao());
    }
    kill(filho, SIGKILL);
    waitpid(filho, nullptr, 0);
    InstanciaPorTrava depois(caminho);
    EXPECT_FALSE(depois.outraEmExecucao());
    close(canal[0]);
    close(canal[1]);
}

}  // namespace
