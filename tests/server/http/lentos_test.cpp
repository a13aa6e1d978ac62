// A thousand connections that send their heads a byte a second, from eight
// other loopback addresses, beside a client on 127.0.0.1 that searches in a
// loop: its answers stay right, and quick.

#include "server/protocolo/atender.h"
#include "server/http/escuta.h"
#include "tests/server/apoio.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Relogio = std::chrono::steady_clock;

constexpr int lentas = 1000;
constexpr int enderecos = 8;  // 125 from each, under the cap per address
// Half of the 20 s the attack was first seen with: with a deadline of 3 s
// every slow connection is still cut, and comes back, three times over.
constexpr auto duracao = 10s;
constexpr auto prazo = 3s;

// One socket that sends a never-ending head, a byte at a time.
class Gota final {
public:
    explicit Gota(int numero) : origem_("127.0.0." + std::to_string(2 + numero % enderecos)) {}
    ~Gota() { fechar(); }
    Gota(const Gota&) = delete;
    Gota& operator=(const Gota&) = delete;

    bool abrir(int porta)
    {
        fechar();
        enviados_ = 0;
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in daqui{}, ali{};
        daqui.sin_family = ali.sin_family = AF_INET;
        ::inet_pton(AF_INET, origem_.c_str(), &daqui.sin_addr);
        ali.sin_port = htons(std::uint16_t(porta));
        ali.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&daqui), sizeof daqui) != 0
            || ::connect(fd_, reinterpret_cast<sockaddr*>(&ali), sizeof ali) != 0) {
            fechar();
            return false;
        }
        ::fcntl(fd_, F_SETFL, O_NONBLOCK);
        return true;
    }

    // One more byte; false when the server has ended the connection.
    bool pingar()
    {
        static const std::string cabeca = "GET /menupc&versao=%202.3 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Lento: ";
        char lixo[256];
        const ssize_t lido = ::recv(fd_, lixo, sizeof lixo, 0);
        if (lido == 0 || (lido < 0 && errno != EAGAIN))
            return false;
        const char byte = enviados_ < cabeca.size() ? cabeca[enviados_] : 'a';
        if (::send(fd_, &byte, 1, MSG_NOSIGNAL) != 1)
            return errno == EAGAIN;
        ++enviados_;
        return true;
    }

private:
    void fechar()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    std::string origem_;
    int fd_ = -1;
    std::size_t enviados_ = 0;
};

double percentil(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

TEST(Lentos, MilCabecasLentasNaoAtrasamQuemPesquisa)
{
    // The test holds both ends of every connection.
    const long arquivos = servidor::elevarLimiteDeArquivos();
    if (arquivos >= 0 && arquivos < 2 * lentas + 256)
        GTEST_SKIP() << "limite de arquivos abertos de " << arquivos << ", pouco para " << lentas << " conexões";
    servidor::LimitesHttp limites;
    limites.prazoPedido = prazo;
    teste::ServidorDeTeste servidor(teste::acervoDemoPequeno(), limites);

    std::string vazio;
    for (int j = 0; j < 14; ++j)
        vazio += "CRLF";
    const std::vector<std::string> alvos = {
        "/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=1&ap=1&mat=1,X,2,CRLF1ACRLF" + vazio.substr(8)
            + "&user=-77&timer=1",
        "/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=0&ap=0&mat=" + vazio + "&user=-77&timer=1",
        "/PesquisarJogosPeloCdigo=sorte&user=-77&versao=%202.3&phone=C&timer=1",
        "/menupc&versao=%202.3&phone=C&timer=1",
    };
    std::vector<std::string> esperados;
    for (const std::string& a : alvos)
        esperados.push_back(servidor::atender(servidor.acervo(), a).corpo);

    std::atomic<bool> fim = false;
    std::atomic<int> abertas = 0, reabertas = 0;
    std::thread gotas([&] {
        std::deque<Gota> todas;  // never moved: each holds its socket
        for (int i = 0; i < lentas; ++i) {
            todas.emplace_back(i);
            abertas += todas.back().abrir(servidor.porta()) ? 1 : 0;
        }
        while (!fim) {
            const auto proxima = Relogio::now() + 1s;
            for (Gota& g : todas)
                if (!g.pingar() && g.abrir(servidor.porta()))
                    ++reabertas;
            while (!fim && Relogio::now() < proxima)
                std::this_thread::sleep_for(20ms);
        }
    });
    // Once every slow connection is in place.
    for (const auto limite = Relogio::now() + 30s; abertas < lentas && Relogio::now() < limite;)
        std::this_thread::sleep_for(10ms);

    std::vector<double> segundos;
    int erradas = 0;
    std::string primeiraErrada;
    std::optional<teste::Conexao> c;
    const auto termino = Relogio::now() + duracao;
    for (std::size_t i = 0; Relogio::now() < termino && segundos.size() < 200'000; ++i) {
        const std::size_t k = i % alvos.size();
        const auto t0 = Relogio::now();
        std::optional<teste::RespostaBruta> r;
        try {
            if (!c)
                c.emplace(servidor.porta(), "127.0.0.1");
            if (c->enviar(teste::pedidoGet(alvos[k])))
                r = c->receber();
        } catch (const std::exception& e) {
            if (primeiraErrada.empty())
                primeiraErrada = e.what();
        }
        segundos.push_back(std::chrono::duration<double>(Relogio::now() - t0).count());
        if (!r || r->status != 200 || r->corpo != esperados[k]) {
            if (++erradas == 1 && primeiraErrada.empty())
                primeiraErrada = r ? "resposta errada a " + alvos[k] : "conexão encerrada sem resposta";
            c.reset();
        }
    }
    fim = true;
    gotas.join();

    const double p50 = percentil(segundos, 0.50), p99 = percentil(segundos, 0.99), pior = percentil(segundos, 1);
    const auto contagem = servidor.http().contagem();
    std::printf("%d conexões lentas por %lld s: %zu pesquisas, p50 %.3f ms, p99 %.3f ms, pior %.1f ms; "
                "%llu cortadas pelo prazo, %d reabertas\n",
                lentas, static_cast<long long>(duracao.count()), segundos.size(), p50 * 1000, p99 * 1000, pior * 1000,
                static_cast<unsigned long long>(contagem.cortadasPorPrazo), reabertas.load());
    RecordProperty("p99_ms", std::to_string(p99 * 1000));
    EXPECT_EQ(abertas, lentas);
    EXPECT_EQ(erradas, 0) << primeiraErrada;
    EXPECT_GT(segundos.size(), 100u);
    EXPECT_LT(p99, 1.0) << "99º percentil da pesquisa";
    // Each slow connection was cut at its deadline at least once.
    EXPECT_GE(contagem.cortadasPorPrazo, std::uint64_t(lentas));
}

}  // namespace
