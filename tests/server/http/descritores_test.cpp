// Out of descriptors, the server leaves its listening socket for a pause
// and takes it back after, on the clock: the connection that waited in the
// kernel's queue meanwhile is then answered. The test fills its own
// process's descriptors, so it runs in a process of its own.

#include "tests/server/apoio.h"
#include "tests/server/http/atendente_de_teste.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

namespace {

using namespace std::chrono_literals;

// Every free descriptor taken, and the limit lowered so that there are few;
// all given back on the way out.
class SemDescritoresLivres final {
public:
    SemDescritoresLivres()
    {
        ::getrlimit(RLIMIT_NOFILE, &antes_);
        int maior = 0;
        for (int fd = 0; fd < 65536; ++fd)
            if (::fcntl(fd, F_GETFD) != -1)
                maior = fd;
        rlimit pouco = antes_;
        pouco.rlim_cur = rlim_t(maior) + 32;
        ::setrlimit(RLIMIT_NOFILE, &pouco);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            tomados_.push_back(fd);
    }
    ~SemDescritoresLivres() { devolver(); }
    SemDescritoresLivres(const SemDescritoresLivres&) = delete;
    SemDescritoresLivres& operator=(const SemDescritoresLivres&) = delete;

    // One, for a socket of the test's own.
    void soltarUm()
    {
        ::close(tomados_.back());
        tomados_.pop_back();
    }
    void devolver()
    {
        for (const int fd : tomados_)
            ::close(fd);
        tomados_.clear();
        ::setrlimit(RLIMIT_NOFILE, &antes_);
    }
    std::size_t quantos() const { return tomados_.size(); }

private:
    rlimit antes_{};
    std::vector<int> tomados_;
};

TEST(SemDescritores, AEscutaVoltaDepoisDaPausa)
{
    teste::AtendenteDeTeste atendente;
    servidor::RelogioManual relogio;
    servidor::LimitesHttp limites;
    limites.fios = 1;  // one thread, so that no other takes the socket up meanwhile
    teste::TransporteDeTeste t(atendente, limites, &relogio);
    std::optional<teste::Conexao> c;
    {
        SemDescritoresLivres cheio;
        ASSERT_GT(cheio.quantos(), 0u);
        cheio.soltarUm();
        c.emplace(t.porta());
        ASSERT_TRUE(c->enviar(teste::pedidoGet("/a")));
        ASSERT_TRUE(teste::esperarQue([&] { return t.http().contagem().semDescritores > 0; }))
            << "o servidor achou descritor para aceitar";
    }
    // Descriptors again; the socket comes back when the pause is over, not before.
    relogio.avancar(99ms);
    EXPECT_EQ(t.http().contagem().abertas, 0u) << "aceitou antes do fim da pausa";
    relogio.avancar(1ms);
    ASSERT_TRUE(teste::esperarQue([&] { return t.http().contagem().abertas == 1; }))
        << "a escuta não voltou depois da pausa";
    const auto r = c->receber();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->corpo, "ok /a\r\n");
    EXPECT_EQ(t.http().contagem().semDescritores, 1u);
}

}  // namespace
