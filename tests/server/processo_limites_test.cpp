// The limits the server ships with, tried at each edge on the real
// quinvara-servidor as its command line (and so its systemd unit) starts
// it: nothing here sets a limit of its own. The figures are those the
// README promises, written out: a limit changed in the code must fail here.

#include "tests/server/processo_caso.h"

#include <arpa/inet.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <thread>
#include <vector>

namespace {

using namespace processo;
using namespace std::chrono_literals;
using Relogio = std::chrono::steady_clock;

constexpr std::size_t alvoMaximo = 8192;
constexpr unsigned porEndereco = 256;
constexpr unsigned conexoes = 4096;
constexpr unsigned marcaDeCheio = conexoes * 90 / 100;  // where idle connections start to be let go

class ProcessoLimites : public Processo {
protected:
    void SetUp() override
    {
        // Enough descriptors for a full house from this side too.
        const long arquivos = servidor::elevarLimiteDeArquivos();
        if (arquivos > 0 && arquivos < long(conexoes) + 512)
            GTEST_SKIP() << "só " << arquivos << " descritores";
        s_ = servir();
        porta_ = s_->porta();
        ASSERT_GT(porta_, 0) << s_->erros();
    }

    // A request on a connection of its own: its status, 0 for none.
    int statusDe(const std::string& bytes, const char* origem = nullptr) const
    {
        teste::Conexao c(porta_, origem);
        c.enviar(bytes);
        const auto r = c.receber();
        return r ? r->status : 0;
    }

    // A connection answered once and kept, from `origem`; null when refused.
    std::unique_ptr<teste::Conexao> atendida(const std::string& origem) const
    {
        auto c = std::make_unique<teste::Conexao>(porta_, origem.c_str());
        c->enviar(teste::pedidoGet(concurso));
        const auto r = c->receber();
        return r && r->status == 200 ? std::move(c) : nullptr;
    }

    std::unique_ptr<teste::Processo> s_;
    int porta_ = -1;
};

TEST_F(ProcessoLimites, CorpoEAlvoNoLimiteAtendidosUmAlemRecusado)
{
    const auto comCorpo = [](std::size_t n) {
        return "GET " + concurso + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(n) + "\r\n\r\n"
               + std::string(n, 'a');
    };
    // The players' port takes no body: a length of nothing, and no more.
    EXPECT_EQ(statusDe(comCorpo(0)), 200);
    EXPECT_EQ(statusDe(comCorpo(1)), 413);
    const auto alvoDe = [](std::size_t n) { return concurso + "&x=" + std::string(n - concurso.size() - 3, 'a'); };
    ASSERT_EQ(alvoDe(alvoMaximo).size(), alvoMaximo);
    EXPECT_EQ(statusDe(teste::pedidoGet(alvoDe(alvoMaximo))), 200);
    EXPECT_EQ(statusDe(teste::pedidoGet(alvoDe(alvoMaximo + 1))), 414);
}

TEST_F(ProcessoLimites, UmEnderecoTemSuasConexoesEAProximaERecusada)
{
    std::vector<std::unique_ptr<teste::Conexao>> suas;
    for (unsigned i = 0; i < porEndereco; ++i) {
        suas.push_back(atendida("127.0.3.1"));
        ASSERT_TRUE(suas.back()) << "a conexão nº " << i + 1 << " foi recusada";
    }
    EXPECT_EQ(statusDe(teste::pedidoGet(concurso), "127.0.3.1"), 0) << "uma além do limite foi atendida";
    EXPECT_EQ(statusDe(teste::pedidoGet(concurso), "127.0.3.2"), 200);
}

// The places of those the server has ended (their socket reads the end).
std::vector<std::size_t> fechadasPeloServidor(const std::deque<std::unique_ptr<teste::Conexao>>& conexoes)
{
    std::vector<std::size_t> fechadas;
    for (std::size_t i = 0; i < conexoes.size(); ++i) {
        char byte;
        if (::recv(conexoes[i]->fd(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
            fechadas.push_back(i);
    }
    return fechadas;
}

TEST_F(ProcessoLimites, PassandoDeNoventaPorCentoAsOciosasMaisAntigasSaoFechadas)
{
    std::deque<std::unique_ptr<teste::Conexao>> ociosas;
    for (unsigned i = 0; i < marcaDeCheio; ++i) {
        ociosas.push_back(atendida("127.0.4." + std::to_string(1 + i / 200)));
        ASSERT_TRUE(ociosas.back()) << "a conexão nº " << i + 1 << " foi recusada";
    }
    // At the mark, nobody is closed: the oldest still serves. (Room is made
    // as a newcomer is taken in, never later: nothing is under way here.)
    ociosas.front()->enviar(teste::pedidoGet(concurso));
    ASSERT_TRUE(ociosas.front()->receber().has_value()) << "fechada antes de passar da marca";
    // One past it, and one of those idle the longest is let go. Which of the
    // oldest it is follows when the server's threads ended their answers,
    // not the order the answers came in.
    ociosas.push_back(atendida("127.0.4.100"));
    ASSERT_TRUE(ociosas.back());
    std::vector<std::size_t> fechadas;
    for (const auto fim = Relogio::now() + 5s; fechadas.empty() && Relogio::now() < fim;) {
        std::this_thread::sleep_for(50ms);
        fechadas = fechadasPeloServidor(ociosas);
    }
    std::this_thread::sleep_for(300ms);
    fechadas = fechadasPeloServidor(ociosas);
    ASSERT_EQ(fechadas.size(), 1u) << "passando da marca por uma, não foi fechada uma só";
    EXPECT_GE(fechadas.front(), 1u) << "fechada a que acabara de ser usada";
    EXPECT_LT(fechadas.front(), 100u) << "fechada a nº " << fechadas.front() << ", não uma das ociosas mais antigas";
}

}  // namespace

namespace {

// Holds a connection whose head never comes whole: the players' port reads
// no body, so an unfinished head is all a slow client can hold it with.
int cabecaSemFim(int porta, const std::string& origem)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in daqui{}, ali{};
    daqui.sin_family = ali.sin_family = AF_INET;
    ::inet_pton(AF_INET, origem.c_str(), &daqui.sin_addr);
    ali.sin_port = htons(std::uint16_t(porta));
    ali.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&daqui), sizeof daqui) != 0
        || ::connect(fd, reinterpret_cast<sockaddr*>(&ali), sizeof ali) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    const std::string inicio = "GET " + concurso + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Lento: aaaa";
    ::send(fd, inicio.data(), inicio.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    return fd;
}

TEST_F(ProcessoLimites, CasaCheiaDeCabecasSemFimAindaAtendeOutroCliente)
{
    // More than the house holds, each address at its cap.
    std::vector<int> lentas;
    for (unsigned i = 0; i < 17 * porEndereco; ++i)
        if (const int fd = cabecaSemFim(porta_, "127.0.5." + std::to_string(1 + i / porEndereco)); fd >= 0)
            lentas.push_back(fd);
    EXPECT_EQ(lentas.size(), 17 * porEndereco);
    const std::string esperadoConcurso = esperado(concurso);
    auto pior = Relogio::duration::zero();
    int inteiras = 0;
    for (int i = 0; i < 50; ++i) {
        const auto inicio = Relogio::now();
        teste::Conexao c(porta_, "127.0.6.1");
        c.enviar(teste::pedidoGet(concurso));
        const auto r = c.receber();
        pior = std::max(pior, Relogio::now() - inicio);
        inteiras += r && r->status == 200 && r->corpo == esperadoConcurso;
    }
    for (const int fd : lentas)
        ::close(fd);
    EXPECT_EQ(inteiras, 50);
    std::printf("%zu cabeças sem fim: a mais lenta de 50 respostas levou %.0f ms\n", lentas.size(),
                std::chrono::duration<double, std::milli>(pior).count());
    EXPECT_LT(pior, 1s);
}

TEST_F(ProcessoLimites, PedidoQueNaoFicaInteiroNoPrazoDeDezSegundosECortado)
{
    // The edge of the shipped deadline, on the real clock: not before 10 s,
    // and well before what a doubled deadline would give.
    struct Caso final {
        const char* nome;
        std::string antes;  // sent and answered before the wait
        std::string resto;  // what is sent, never whole
    };
    const Caso casos[] = {
        {"cabeça pela metade", "", "GET " + concurso + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Lento: a"},
        {"ociosa depois de uma resposta", teste::pedidoGet(concurso), ""},
    };
    struct Espera final {
        int fd = -1;
        Relogio::time_point desde;
        std::optional<Relogio::duration> cortadaEm;
    };
    std::vector<Espera> esperas;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Espera e;
        // Taken before the server can start its own count.
        e.desde = Relogio::now();
        e.fd = teste::conectarSemEsperar(porta_, "127.0.13.1");
        ASSERT_GE(e.fd, 0);
        pollfd p{e.fd, POLLOUT, 0};
        ASSERT_EQ(::poll(&p, 1, 10'000), 1);
        if (!caso.antes.empty()) {
            e.desde = Relogio::now();
            ASSERT_EQ(::send(e.fd, caso.antes.data(), caso.antes.size(), MSG_NOSIGNAL), ssize_t(caso.antes.size()));
            std::string lido;
            while (lido.find(esperado(concurso)) == std::string::npos) {
                pollfd q{e.fd, POLLIN, 0};
                ASSERT_EQ(::poll(&q, 1, 10'000), 1);
                char bloco[4096];
                const ssize_t n = ::recv(e.fd, bloco, sizeof bloco, 0);
                ASSERT_GT(n, 0);
                lido.append(bloco, std::size_t(n));
            }
        }
        if (!caso.resto.empty()) {
            ASSERT_EQ(::send(e.fd, caso.resto.data(), caso.resto.size(), MSG_NOSIGNAL), ssize_t(caso.resto.size()));
        }
        esperas.push_back(e);
    }
    for (const auto fim = Relogio::now() + 30s; Relogio::now() < fim;) {
        std::vector<pollfd> p;
        for (const Espera& e : esperas)
            p.push_back({e.cortadaEm ? -1 : e.fd, POLLRDHUP, 0});
        if (std::all_of(esperas.begin(), esperas.end(), [](const Espera& e) { return e.cortadaEm.has_value(); }))
            break;
        if (::poll(p.data(), p.size(), 1000) <= 0)
            continue;
        for (std::size_t i = 0; i < p.size(); ++i)
            if (p[i].revents & (POLLRDHUP | POLLHUP | POLLERR))
                esperas[i].cortadaEm = Relogio::now() - esperas[i].desde;
    }
    for (std::size_t i = 0; i < esperas.size(); ++i) {
        SCOPED_TRACE(casos[i].nome);
        ::close(esperas[i].fd);
        ASSERT_TRUE(esperas[i].cortadaEm.has_value()) << "não cortada em 30 s";
        const double s = std::chrono::duration<double>(*esperas[i].cortadaEm).count();
        std::printf("%s: cortada em %.3f s\n", casos[i].nome, s);
        EXPECT_GE(s, 10.0) << "cortada antes do prazo";
        EXPECT_LT(s, 15.0) << "cortada muito depois do prazo";
    }
}

class ProcessoInundacao : public Processo {};

// Connections from 100 addresses that come back as soon as they are cut,
// holding the house full, on a thread of their own; how many times they
// were cut.
class Inundacao final {
public:
    Inundacao(int porta, int porEndereco) : porta_(porta), porEndereco_(porEndereco)
    {
        fio_ = std::thread([this] { rodar(); });
    }
    ~Inundacao()
    {
        fim_ = true;
        fio_.join();
    }
    long cortadas() const { return cortadas_; }

private:
    void rodar()
    {
        const int ep = ::epoll_create1(EPOLL_CLOEXEC);
        std::vector<std::string> origens;
        for (int a = 0; a < 100; ++a)
            origens.push_back("127.0.14." + std::to_string(a + 1));
        const auto abrir = [&](std::size_t i) {
            const int fd = teste::conectarSemEsperar(porta_, origens[i % origens.size()]);
            if (fd < 0)
                return;
            epoll_event e{};
            e.events = EPOLLRDHUP | EPOLLET;
            e.data.u64 = (std::uint64_t(i) << 32) | std::uint32_t(fd);
            ::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &e);
        };
        const std::size_t total = origens.size() * std::size_t(porEndereco_);
        for (std::size_t i = 0; i < total; ++i)
            abrir(i);
        epoll_event eventos[256];
        while (!fim_) {
            const int n = ::epoll_wait(ep, eventos, 256, 100);
            for (int k = 0; k < n; ++k) {
                const int fd = int(std::uint32_t(eventos[k].data.u64));
                ::close(fd);
                ++cortadas_;
                abrir(std::size_t(eventos[k].data.u64 >> 32));
            }
        }
        ::close(ep);
    }

    int porta_, porEndereco_;
    std::atomic<bool> fim_{false};
    std::atomic<long> cortadas_{0};
    std::thread fio_;
};

TEST_F(ProcessoInundacao, SobUlimitDeMilEVinteEQuatroQuemPedeNaoPerdeNada)
{
    // The house under such a limit holds some 900 connections: a third more
    // come back as soon as they are cut, and each newcomer takes a place.
    teste::Processo s(teste::Processo::Opcoes{.argumentos = {"--banco", banco_, "--porta", "0"}, .arquivos = 1024});
    const int porta = s.porta();
    ASSERT_GT(porta, 0) << s.erros();
    const std::string esperadoConcurso = esperado(concurso);
    // The flood's 1,200 connections are this process's own: a plain user's
    // login gives 1,024 at first, and only the hard limit is the user's.
    rlimit limite{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limite), 0);
    constexpr rlim_t precisa = 2048;
    if (limite.rlim_cur < precisa) {
        if (limite.rlim_max != RLIM_INFINITY && limite.rlim_max < precisa)
            GTEST_SKIP() << "this user may open only " << limite.rlim_max << " files, the flood needs " << precisa;
        limite.rlim_cur = precisa;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limite), 0);
    }
    Inundacao inundacao(porta, 12);
    ASSERT_TRUE(teste::esperarQue([&] { return inundacao.cortadas() > 1200; }, 60s))
        << "a inundação não encheu a casa: " << inundacao.cortadas() << " cortadas";
    int perdidos = 0;
    std::string primeiro;
    constexpr int pedidos = 300;
    for (int i = 0; i < pedidos; ++i) {
        std::string motivo;
        try {
            teste::Conexao c(porta, "127.0.15.1");
            c.enviar(teste::pedidoGet(concurso));
            const auto r = c.receber();
            if (!r)
                motivo = "conexão encerrada sem resposta";
            else if (r->status != 200 || r->corpo != esperadoConcurso)
                motivo = "resposta " + std::to_string(r->status) + " errada";
        } catch (const std::exception& e) {
            motivo = e.what();
        }
        if (!motivo.empty() && perdidos++ == 0)
            primeiro = "pedido nº " + std::to_string(i) + ": " + motivo;
    }
    std::printf("inundação sob ulimit -n 1024: %ld conexões cortadas; %d de %d pedidos perdidos\n",
                inundacao.cortadas(), perdidos, pedidos);
    EXPECT_EQ(perdidos, 0) << primeiro;
}

}  // namespace
