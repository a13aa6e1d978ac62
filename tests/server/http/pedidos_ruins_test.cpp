// A thousand malformed requests of every kind over real sockets: each is
// refused with a one-line reason, or its connection ends, and the server
// answers a normal search correctly afterwards.

#include "server/http/resposta_http.h"
#include "server/base/aleatorio.h"
#include "server/protocolo/atender.h"
#include "server/protocolo/respostas.h"
#include "tests/server/apoio.h"
#include "tests/server/http/pedidos_ruins.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

using servidor::Aleatorio;

namespace {

using namespace teste::ruins;

// A refusal: the status asked, text, one line naming the reason.
void esperarRecusa(const teste::RespostaBruta& r, int status, const std::string& pedido)
{
    const std::string resumo = testing::PrintToString(pedido.substr(0, 200));
    EXPECT_EQ(r.status, status) << resumo;
    EXPECT_EQ(r.cabecalhos.count("content-type") ? r.cabecalhos.at("content-type") : "", servidor::tipoTexto) << resumo;
    EXPECT_TRUE(r.corpo.starts_with("pedido inválido: ")) << r.corpo << resumo;
    EXPECT_EQ(r.corpo.find("\r\n"), r.corpo.size() - 2) << r.corpo << resumo;
    EXPECT_EQ(r.corpo.find_first_of(";\n\r"), r.corpo.size() - 2) << r.corpo << resumo;
}

class PedidosRuins : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A deadline for heads far past the client's wait: what ends here ends
        // because the server saw it had to, not because time ran out.
        servidor::LimitesHttp limites;
        limites.prazoPedido = std::chrono::seconds(60);
        servidor_ = new teste::ServidorDeTeste(teste::acervoDemoPequeno(), limites);
    }

    static void TearDownTestSuite()
    {
        delete servidor_;
        servidor_ = nullptr;
    }
    static inline teste::ServidorDeTeste* servidor_ = nullptr;
};

TEST_F(PedidosRuins, MilPedidosRecusadosSemDerrubarOServidor)
{
    const std::string concurso = "/menupc&versao=%202.3&phone=C&timer=1";
    const servidor::Resposta esperadoConcurso = servidor::atender(servidor_->acervo(), concurso);
    Aleatorio sorte(4552);
    for (int i = 0; i < 1000; ++i) {
        const Tipo& tipo = tipos()[std::size_t(i) % tipos().size()];
        const Ruim ruim = tipo.gerar(sorte);
        SCOPED_TRACE(std::string(tipo.nome) + " nº " + std::to_string(i));
        teste::Conexao c(servidor_->porta());
        c.enviar(ruim.bytes);
        switch (ruim.fim) {
        case Fim::abandono:
            if (sorte.chance(50))
                c.abortar();
            break;
        case Fim::incompleto:
            // What the server has so far may be refused, or may wait for more; either way it must end.
            c.terminarEnvio();
            if (const auto r = c.receber()) {
                EXPECT_TRUE(r->status >= 400 && r->status < 600) << r->status;
            }
            EXPECT_TRUE(c.encerradaDepoisDeDescartar());
            break;
        case Fim::recusaEFim: {
            const auto r = c.receber();
            ASSERT_TRUE(r.has_value()) << ruim.bytes.substr(0, 200);
            esperarRecusa(*r, ruim.status, ruim.bytes);
            EXPECT_EQ(r->cabecalhos.count("connection") ? r->cabecalhos.at("connection") : "", "close");
            EXPECT_TRUE(c.encerradaPeloServidor());
            break;
        }
        case Fim::recusa: {
            const auto r = c.receber();
            ASSERT_TRUE(r.has_value()) << ruim.bytes.substr(0, 200);
            esperarRecusa(*r, ruim.status, ruim.bytes);
            // Refused, the request was still read to its end: the next one is answered.
            c.enviar(teste::pedidoGet(concurso));
            const auto depois = c.receber();
            ASSERT_TRUE(depois.has_value());
            EXPECT_EQ(depois->status, 200);
            EXPECT_EQ(depois->corpo, esperadoConcurso.corpo);
            break;
        }
        }
        if (HasFatalFailure())
            return;
    }
    // A normal search, with tolerances, still answered in full.
    const std::string busca = pesquisa("1", "1", "1,X,2,CRLF1ACRLFCRLF2RCRLF" + juntar(std::vector<std::string>(10)));
    const servidor::Resposta esperado = servidor::atender(servidor_->acervo(), busca);
    ASSERT_EQ(esperado.status, 200);
    ASSERT_NE(esperado.corpo, servidor::semResultados);
    const auto r = servidor_->pedir(busca);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.corpo, esperado.corpo);
}

TEST_F(PedidosRuins, LinhaIlegivelFechaAConexaoNaHora)
{
    struct Caso final {
        std::string bytes;
        int status;
    };
    const Caso casos[] = {
        {"LIXO\r\nHost: 127.0.0.1\r\n\r\n", 400},
        {"GET /menupc HTTP/9.9\r\n\r\n", 505},
        {"POST /menupc HTTP/1.1\r\nContent-Length: 20\r\n\r\n" + teste::pedidoGet("/menupc").substr(0, 20), 405},
    };
    for (const Caso& caso : casos) {
        teste::Conexao c(servidor_->porta());
        c.enviar(caso.bytes);
        const auto r = c.receber();
        ASSERT_TRUE(r.has_value()) << caso.bytes;
        esperarRecusa(*r, caso.status, caso.bytes);
        EXPECT_EQ(r->cabecalhos.count("connection") ? r->cabecalhos.at("connection") : "", "close") << caso.bytes;
        // Without the close, the rest would be read as requests of their own and answered.
        c.enviar(teste::pedidoGet("/menupc"));
        EXPECT_TRUE(c.encerradaPeloServidor()) << caso.bytes;
    }
}

}  // namespace
