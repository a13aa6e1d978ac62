// 200 clients at once for 10 seconds on loopback, each on a connection of
// its own that it keeps, sending a mix of the six requests: every answer
// must arrive whole and be the answer to what was asked.

#include "server/http/resposta_http.h"
#include "server/base/aleatorio.h"
#include "server/protocolo/atender.h"
#include "server/protocolo/respostas.h"
#include "tests/server/apoio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <latch>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Relogio = std::chrono::steady_clock;

constexpr int clientes = 200;
constexpr auto duracao = std::chrono::seconds(10);
constexpr int maximoPorCliente = 100'000;  // a bound in count as well as in time

struct Pedido final {
    std::string bytes;
    std::string corpo;  // what the protocol answers, worked out without the network
};

std::vector<Pedido> mistura(const servidor::Acervo& acervo)
{
    std::string vazio;
    for (int j = 0; j < 14; ++j)
        vazio += "CRLF";
    const std::string pesquisa = "/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=";
    std::vector<std::string> alvos = {
        "/menupc&versao=%202.3&phone=C&timer=45296,52",
        pesquisa + "0&ap=0&mat=1,CRLFCRLFX,2,CRLF2R" + vazio.substr(12) + "&user=-77&timer=45296,52",
        pesquisa + "2&ap=1&mat=1,X,2,CRLF1ACRLF1,X,2,CRLFXA" + vazio.substr(12) + "&user=-77&timer=1",
        pesquisa + "0&ap=0&mat=" + vazio + "&user=-77&timer=1",  // every pool: a full answer of 1000 lines
        "/PesquisarJogosPeloCdigo=sorte&user=-77&versao=%202.3&phone=C&timer=1",
        "/PesquisarJogosPeloCdigo=" + acervo.lotericas.front().codigo + "&user=-77&versao=%202.3&phone=C&timer=1",
        "/controle.php?rankings=user=-77&nomeapp=ravelta_app&versao=%202.3&phone=C&timer=1",
        "/controle.php?rankings2=user=-77&nomeapp=ravelta_app&versao=%202.3&phone=C&timer=1",
    };
    // The details of a shop, by a result line as the client sends it back.
    const std::string resultados = servidor::atender(acervo, alvos[5]).corpo;
    alvos.push_back("/loteca.php?PegarLoterica=" + teste::codificar(resultados.substr(0, resultados.find("\r\n")))
                    + "&versao=%202.3&phone=C&user=-77&timer=1");
    std::vector<Pedido> pedidos;
    for (const std::string& alvo : alvos) {
        const servidor::Resposta r = servidor::atender(acervo, alvo);
        EXPECT_EQ(r.status, 200) << alvo;
        EXPECT_FALSE(r.corpo.empty() || r.corpo == servidor::semResultados) << alvo;
        pedidos.push_back({teste::pedidoGet(alvo), r.corpo});
    }
    return pedidos;
}

class Falhas final {
public:
    void anotar(const std::string& motivo)
    {
        const std::lock_guard guarda(trava_);
        if (quantas_++ == 0)
            primeira_ = motivo;
    }
    int quantas() const
    {
        const std::lock_guard guarda(trava_);
        return quantas_;
    }
    std::string primeira() const
    {
        const std::lock_guard guarda(trava_);
        return primeira_;
    }

private:
    mutable std::mutex trava_;
    int quantas_ = 0;
    std::string primeira_;
};

// One client: its own connection, opened again only when the server says it closes it.
class Cliente final {
public:
    Cliente(int numero, int porta, const std::vector<Pedido>& pedidos, Falhas& falhas)
        : sorte_(std::uint64_t(numero) + 1), porta_(porta), pedidos_(pedidos), falhas_(falhas)
    {}

    // One request and its answer; false when the client cannot go on.
    bool pedir()
    {
        try {
            const Pedido& p = pedidos_[sorte_.abaixoDe(std::uint32_t(pedidos_.size()))];
            auto r = enviarEReceber(p);
            // A kept connection that sat idle past the server's limit (a loaded
            // machine) may be closed before it is used again: as any HTTP client
            // does, send the request once more on a fresh connection.
            if (!r && usada_) {
                conexao_.reset();
                r = enviarEReceber(p);
            }
            if (!r)
                return falhar("conexão encerrada sem resposta");
            usada_ = true;
            if (r->status != 200 || r->corpo != p.corpo || r->cabecalhos.count("content-type") == 0
                || r->cabecalhos.at("content-type") != servidor::tipoTexto)
                return falhar("resposta errada (" + std::to_string(r->status) + ") a " + p.bytes.substr(0, 80));
            ++respondidos_;
            if (r->cabecalhos.count("connection") && r->cabecalhos.at("connection") == "close")
                conexao_.reset();
            return true;
        } catch (const std::exception& e) {
            return falhar(e.what());
        }
    }

    int respondidos() const { return respondidos_; }

private:
    auto enviarEReceber(const Pedido& p) -> decltype(std::declval<teste::Conexao&>().receber())
    {
        if (!conexao_) {
            conexao_.emplace(porta_);
            usada_ = false;
        }
        if (!conexao_->enviar(p.bytes))
            return {};
        return conexao_->receber();
    }

    bool falhar(const std::string& motivo)
    {
        falhas_.anotar(motivo);
        return false;
    }

    servidor::Aleatorio sorte_;
    int porta_;
    const std::vector<Pedido>& pedidos_;
    Falhas& falhas_;
    std::optional<teste::Conexao> conexao_;
    bool usada_ = false;  // the connection has carried an answer already
    int respondidos_ = 0;
};

TEST(Concorrencia, DuzentosClientesAoMesmoTempo)
{
    teste::ServidorDeTeste servidor(teste::acervoDemoPequeno());
    const std::vector<Pedido> pedidos = mistura(servidor.acervo());
    ASSERT_FALSE(HasFailure());

    Falhas falhas;
    std::vector<int> respondidos(clientes);
    std::latch largada(clientes + 1);
    // Every client answered once while all hold their connections: with
    // fewer threads than clients the first ones would sit idle here until
    // the server dropped them.
    std::latch todosAtendidos(clientes);
    std::vector<std::thread> linhas;
    Relogio::time_point fim;
    for (int i = 0; i < clientes; ++i)
        linhas.emplace_back([&, i] {
            Cliente c(i, servidor.porta(), pedidos, falhas);
            largada.arrive_and_wait();
            const bool primeiro = c.pedir();
            todosAtendidos.arrive_and_wait();
            if (primeiro)
                while (Relogio::now() < fim && c.respondidos() < maximoPorCliente && c.pedir()) {}
            respondidos[std::size_t(i)] = c.respondidos();
        });
    const auto inicio = Relogio::now();
    fim = inicio + duracao;
    largada.arrive_and_wait();  // all at once, as a burst of connections
    for (std::thread& t : linhas)
        t.join();
    const double segundos = std::chrono::duration<double>(Relogio::now() - inicio).count();

    long total = 0;
    for (const int n : respondidos)
        total += n;
    std::printf("%d clientes por %.1f s: %ld pedidos respondidos, %.0f pedidos por segundo\n", clientes, segundos,
                total, double(total) / segundos);
    RecordProperty("pedidos_por_segundo", std::to_string(long(double(total) / segundos)));
    EXPECT_EQ(falhas.quantas(), 0) << falhas.primeira();
    std::string semResposta;
    for (int i = 0; i < clientes; ++i)
        if (respondidos[std::size_t(i)] == 0)
            semResposta += " " + std::to_string(i);
    EXPECT_EQ(semResposta, "") << "clientes nunca atendidos";
}

}  // namespace
