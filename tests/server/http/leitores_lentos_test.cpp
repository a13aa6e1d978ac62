// Clients that pipeline searches of every pool and read almost nothing of
// the answers: the server holds at most one answer for each, at its size,
// closes the slowest when all they hold passes the cap, and another client
// is still answered whole and quickly.

#include "server/protocolo/atender.h"
#include "tests/server/apoio.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Relogio = std::chrono::steady_clock;

std::string buscaDeTodos()
{
    std::string mat;
    for (int j = 0; j < 14; ++j)
        mat += "CRLF";
    return "/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=0&ap=0&mat=" + mat + "&user=-77&timer=1";
}

// A socket from another loopback address with a small receive window, so
// that what the server sends stays on the server's side.
class LeitorLento final {
public:
    LeitorLento(int porta, const std::string& origem)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int janela = 4096;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &janela, sizeof janela);
        sockaddr_in daqui{}, ali{};
        daqui.sin_family = ali.sin_family = AF_INET;
        ::inet_pton(AF_INET, origem.c_str(), &daqui.sin_addr);
        ali.sin_port = htons(std::uint16_t(porta));
        ali.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&daqui), sizeof daqui) != 0
            || ::connect(fd_, reinterpret_cast<sockaddr*>(&ali), sizeof ali) != 0)
            throw std::runtime_error("sem conexão");
    }
    ~LeitorLento() { ::close(fd_); }
    LeitorLento(const LeitorLento&) = delete;
    LeitorLento& operator=(const LeitorLento&) = delete;

    void enviar(const std::string& t) { ::send(fd_, t.data(), t.size(), MSG_NOSIGNAL | MSG_DONTWAIT); }

private:
    int fd_ = -1;
};

class LeitoresLentos : public testing::Test {
protected:
    static void SetUpTestSuite() { acervo_ = new servidor::Acervo(teste::acervoDemoPequeno()); }
    static void TearDownTestSuite()
    {
        delete acervo_;
        acervo_ = nullptr;
    }

    // Sixty pipelined searches on each of `quantos` sockets from ten addresses:
    // more than the system's buffers of one socket take (4 MiB on Linux), so
    // that what is left stays with the server.
    static std::vector<std::unique_ptr<LeitorLento>> abrir(int porta, int quantos)
    {
        std::string sessenta;
        for (int i = 0; i < 60; ++i)
            sessenta += teste::pedidoGet(buscaDeTodos());
        std::vector<std::unique_ptr<LeitorLento>> lentos;
        for (int i = 0; i < quantos; ++i) {
            lentos.push_back(std::make_unique<LeitorLento>(porta, "127.0.1." + std::to_string(1 + i % 10)));
            lentos.back()->enviar(sessenta);
        }
        return lentos;
    }

    // Waits until what the server holds for them stops growing.
    static servidor::ContagemHttp assentado(teste::ServidorDeTeste& s)
    {
        servidor::ContagemHttp antes = s.http().contagem();
        for (const auto fim = Relogio::now() + 10s; Relogio::now() < fim;) {
            std::this_thread::sleep_for(300ms);
            const servidor::ContagemHttp agora = s.http().contagem();
            if (agora.retido == antes.retido && agora.retido > 0)
                return agora;
            antes = agora;
        }
        return antes;
    }

    static void outroClienteAtendido(teste::ServidorDeTeste& s)
    {
        const std::string alvo = buscaDeTodos();
        const std::string esperado = servidor::atender(*acervo_, alvo).corpo;
        auto pior = Relogio::duration::zero();
        for (int i = 0; i < 10; ++i) {
            const auto inicio = Relogio::now();
            const teste::RespostaBruta r = s.pedir(alvo);
            pior = std::max(pior, Relogio::now() - inicio);
            EXPECT_EQ(r.status, 200);
            EXPECT_EQ(r.corpo, esperado);
        }
        EXPECT_LT(pior, 1s);
    }

    static inline servidor::Acervo* acervo_ = nullptr;
};

TEST_F(LeitoresLentos, CadaUmRetemNoMaximoUmaRespostaDoSeuTamanho)
{
    const std::size_t tamanho = servidor::atender(*acervo_, buscaDeTodos()).corpo.size();
    ASSERT_GT(tamanho, 100'000u) << "a resposta cabe nos buffers do sistema";
    servidor::LimitesHttp limites;
    limites.conexoesPorEndereco = 0;
    teste::ServidorDeTeste servidor(*acervo_, limites);
    constexpr int quantos = 10;
    const auto lentos = abrir(servidor.porta(), quantos);
    const servidor::ContagemHttp c = assentado(servidor);
    std::printf("%d leitores lentos: %zu bytes retidos, %.2f respostas de %zu bytes cada\n", quantos, c.retido,
                c.retido / double(quantos * tamanho), tamanho);
    // The next request on a connection is not read while its answer is unsent.
    EXPECT_GT(c.retido, 0u);
    EXPECT_LE(c.retido, quantos * tamanho * 5 / 4) << c.retido / double(quantos * tamanho) << " respostas cada";
    EXPECT_EQ(c.leitoresLentos, 0u);
    outroClienteAtendido(servidor);
}

TEST_F(LeitoresLentos, PassandoDoTetoOsMaisLentosSaoFechados)
{
    const std::size_t tamanho = servidor::atender(*acervo_, buscaDeTodos()).corpo.size();
    servidor::LimitesHttp limites;
    limites.conexoesPorEndereco = 0;
    limites.retidoMaximo = 5 * tamanho;
    teste::ServidorDeTeste servidor(*acervo_, limites);
    const auto lentos = abrir(servidor.porta(), 20);
    const servidor::ContagemHttp c = assentado(servidor);
    std::printf("teto de %zu bytes: %llu leitores lentos fechados, %zu bytes retidos\n", limites.retidoMaximo,
                static_cast<unsigned long long>(c.leitoresLentos), c.retido);
    EXPECT_GE(c.leitoresLentos, 10u);
    // Within the cap, give or take the answers of those just cut, not yet let go.
    EXPECT_LE(c.retido, limites.retidoMaximo + 2 * tamanho);
    outroClienteAtendido(servidor);
}

TEST_F(LeitoresLentos, QuemNaoLeNadaDaRespostaEFechadoDepoisDoSilencio)
{
    servidor::LimitesHttp limites;
    limites.conexoesPorEndereco = 0;
    limites.segundosOcioso = 1;
    limites.prazoPedido = 60s;  // only the silence can end these
    teste::ServidorDeTeste servidor(*acervo_, limites);
    const auto lentos = abrir(servidor.porta(), 4);
    // From the moment the server holds an answer for each: before, it may not have accepted them yet.
    for (const auto fim = Relogio::now() + 10s; Relogio::now() < fim;) {
        const servidor::ContagemHttp c = servidor.http().contagem();
        if (c.abertas == 4 && c.retido > 0)
            break;
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(servidor.http().contagem().abertas, 4u) << "o servidor não aceitou os leitores";
    const auto inicio = Relogio::now();
    while (servidor.http().contagem().abertas > 0 && Relogio::now() - inicio < 10s)
        std::this_thread::sleep_for(20ms);
    const auto passou = std::chrono::duration_cast<std::chrono::milliseconds>(Relogio::now() - inicio);
    std::printf("leitores parados: fechados em %lld ms (silêncio de 1 s)\n", static_cast<long long>(passou.count()));
    EXPECT_EQ(servidor.http().contagem().abertas, 0u) << "um leitor parado segue aberto";
    EXPECT_EQ(servidor.http().contagem().cortadasPorPrazo, 4u);
    // A cut connection stops counting as open at once; what it held is let
    // go when its own thread closes it, a moment later.
    for (const auto fim = Relogio::now() + 5s; servidor.http().contagem().retido > 0 && Relogio::now() < fim;)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(servidor.http().contagem().retido, 0u) << "o que os leitores cortados retinham não foi solto";
    outroClienteAtendido(servidor);
}

}  // namespace
