// Clients that pipeline searches of every pool and read almost nothing of
// the answers: the server holds at most one answer for each, at its size,
// never more than the cap at once, closes those who have held theirs
// longest when room is needed, and another client is still answered whole
// and quickly.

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
    int fd() const { return fd_; }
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

    // Waits until each of `quantos` readers holds an answer or has been
    // closed for it, and nobody waits for room.
    static servidor::ContagemHttp assentado(teste::ServidorDeTeste& s, unsigned quantos)
    {
        servidor::ContagemHttp c;
        EXPECT_TRUE(teste::esperarQue([&] {
            c = s.http().contagem();
            return c.comRespostaRetida + c.leitoresLentos == quantos && c.aguardandoEspaco == 0;
        })) << c.comRespostaRetida
            << " retendo, " << c.leitoresLentos << " fechados, " << c.aguardandoEspaco << " esperando, " << c.abertas
            << " abertas, " << c.atendidas << " atendidos, " << c.retido << " retidos";
        return c;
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
    const servidor::ContagemHttp c = assentado(servidor, quantos);
    std::printf("%d leitores lentos: %zu bytes retidos, %.2f respostas de %zu bytes cada\n", quantos, c.retido,
                c.retido / double(quantos * tamanho), tamanho);
    // The next request on a connection is not read while its answer is unsent.
    EXPECT_GT(c.retido, 0u);
    EXPECT_LE(c.retido, quantos * tamanho * 5 / 4) << c.retido / double(quantos * tamanho) << " respostas cada";
    EXPECT_EQ(c.leitoresLentos, 0u);
    outroClienteAtendido(servidor);
}

TEST_F(LeitoresLentos, NuncaRetemMaisQueOTeto)
{
    const std::size_t tamanho = servidor::atender(*acervo_, buscaDeTodos()).corpo.size();
    servidor::LimitesHttp limites;
    limites.conexoesPorEndereco = 0;
    limites.retidoMaximo = 5 * tamanho;
    teste::ServidorDeTeste servidor(*acervo_, limites);
    // Once an answer of that size has been built, the room taken before the
    // next is built is its size: from then on the cap holds at every moment.
    ASSERT_EQ(servidor.pedir(buscaDeTodos()).corpo.size(), tamanho);
    const auto lentos = abrir(servidor.porta(), 20);
    const servidor::ContagemHttp c = assentado(servidor, 20);
    std::printf("teto de %zu bytes: %llu leitores lentos fechados, %zu bytes retidos, no máximo %zu\n",
                limites.retidoMaximo, static_cast<unsigned long long>(c.leitoresLentos), c.retido, c.retidoPico);
    EXPECT_GE(c.leitoresLentos, 15u);
    EXPECT_LE(c.retidoPico, limites.retidoMaximo) << "o teto foi passado";
    outroClienteAtendido(servidor);
    EXPECT_LE(servidor.http().contagem().retidoPico, limites.retidoMaximo);
}

TEST_F(LeitoresLentos, OsQueRetemHaMaisTempoSaoOsPrimeirosFechados)
{
    const std::size_t tamanho = servidor::atender(*acervo_, buscaDeTodos()).corpo.size();
    servidor::LimitesHttp limites;
    limites.conexoesPorEndereco = 0;
    limites.retidoMaximo = 3 * tamanho + tamanho / 2;  // three held answers, not four
    servidor::RelogioManual relogio;
    teste::ServidorDeTeste servidor(*acervo_, limites, &relogio);
    std::vector<std::unique_ptr<LeitorLento>> lentos;
    std::string sessenta;
    for (int i = 0; i < 60; ++i)
        sessenta += teste::pedidoGet(buscaDeTodos());
    // One after another, a millisecond apart: each holds its answer before the next comes.
    for (unsigned i = 0; i < 5; ++i) {
        relogio.avancar(1ms);
        lentos.push_back(std::make_unique<LeitorLento>(servidor.porta(), "127.0.1." + std::to_string(1 + i)));
        lentos.back()->enviar(sessenta);
        ASSERT_TRUE(teste::esperarQue([&] {
            const auto c = servidor.http().contagem();
            return c.comRespostaRetida == std::min(i + 1, 3u) && c.leitoresLentos == (i < 3 ? 0 : i - 2)
                   && c.aguardandoEspaco == 0;
        })) << "o leitor nº "
            << i << " não assentou";
    }
    // The two first went, the three last hold theirs.
    for (unsigned i = 0; i < 2; ++i)
        EXPECT_TRUE(teste::esperarQue([&] { return teste::encerradaPeloServidor(lentos[i]->fd()); }))
            << "o leitor nº " << i << ", dos que retinham havia mais tempo, segue aberto";
    for (unsigned i = 2; i < 5; ++i)
        EXPECT_FALSE(teste::encerradaPeloServidor(lentos[i]->fd())) << "fechado o leitor nº " << i;
}

TEST_F(LeitoresLentos, QuemNaoLeNadaDaRespostaEFechadoDepoisDoSilencio)
{
    servidor::LimitesHttp limites;
    limites.conexoesPorEndereco = 0;
    servidor::RelogioManual relogio;
    teste::ServidorDeTeste servidor(*acervo_, limites, &relogio);
    const auto lentos = abrir(servidor.porta(), 4);
    ASSERT_TRUE(teste::esperarQue([&] {
        const auto c = servidor.http().contagem();
        return c.abertas == 4 && c.comRespostaRetida == 4;
    })) << "o servidor não aceitou os leitores";
    // Whatever the request's deadline: only the silence of the answer ends these.
    relogio.avancar(std::chrono::seconds(limites.segundosOcioso) - 1ns);
    EXPECT_EQ(servidor.http().contagem().abertas, 4u) << "um leitor fechado antes do silêncio";
    EXPECT_EQ(servidor.http().contagem().cortadasPorPrazo, 0u);
    relogio.avancar(1ns);
    const auto c = servidor.http().contagem();
    EXPECT_EQ(c.abertas, 0u) << "um leitor parado segue aberto";
    EXPECT_EQ(c.cortadasPorPrazo, 4u);
    EXPECT_EQ(c.retido, 0u) << "o que os leitores cortados retinham não foi solto";
    outroClienteAtendido(servidor);
}

}  // namespace
