// Connections from 100 loopback addresses that send nothing and come back
// as soon as they are cut, half as many again as the house holds: it stays
// at its limit, and another client is answered all along.

#include "tests/server/apoio.h"
#include "tests/server/http/atendente_de_teste.h"

#include <gtest/gtest.h>

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

TEST(Inundacao, ACasaFicaNoSeuLimiteEQuemPedeEAtendido)
{
    teste::AtendenteDeTeste atendente;
    servidor::LimitesHttp limites;
    limites.conexoes = 400;
    teste::TransporteDeTeste t(atendente, limites);
    std::atomic<bool> fim = false;
    std::atomic<long> cortadas = 0;
    std::thread inundacao([&] {
        const int ep = ::epoll_create1(EPOLL_CLOEXEC);
        const auto abrir = [&](int i) {
            const int fd = teste::conectarSemEsperar(t.porta(), "127.0.17." + std::to_string(1 + i % 100));
            if (fd < 0)
                return;
            epoll_event e{};
            e.events = EPOLLRDHUP | EPOLLET;
            e.data.u64 = (std::uint64_t(i) << 32) | std::uint32_t(fd);
            ::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &e);
        };
        for (int i = 0; i < 600; ++i)
            abrir(i);
        epoll_event eventos[256];
        while (!fim) {
            const int n = ::epoll_wait(ep, eventos, 256, 100);
            for (int k = 0; k < n; ++k) {
                ::close(int(std::uint32_t(eventos[k].data.u64)));
                ++cortadas;
                abrir(int(eventos[k].data.u64 >> 32));
            }
        }
        ::close(ep);
    });
    const auto sair = [&] {
        fim = true;
        inundacao.join();
    };
    unsigned mais = 0;
    const bool cheia = teste::esperarQue(
        [&] {
            mais = std::max(mais, t.http().contagem().abertas);
            return cortadas > 2000;
        },
        std::chrono::seconds(60));
    int perdidos = 0;
    for (int i = 0; cheia && i < 200; ++i) {
        teste::Conexao c(t.porta(), "127.0.18.1");
        c.enviar(teste::pedidoGet("/menupc"));
        const auto r = c.receber();
        perdidos += !r || r->corpo != "ok /menupc\r\n";
        mais = std::max(mais, t.http().contagem().abertas);
    }
    sair();
    ASSERT_TRUE(cheia) << "a casa não encheu: " << cortadas << " cortadas";
    // Each newcomer is counted in before the one whose place it takes is let go.
    EXPECT_LE(mais, limites.conexoes + servidor::fiosDe(limites)) << "a casa passou do limite";
    EXPECT_EQ(perdidos, 0);
    std::printf("inundação: %ld cortadas, no máximo %u abertas de %u\n", cortadas.load(), mais, limites.conexoes);
}

}  // namespace
