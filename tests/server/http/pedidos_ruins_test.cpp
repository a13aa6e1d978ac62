// A thousand malformed requests of every kind over real sockets: each is
// refused with a one-line reason, or its connection ends, and the server
// answers a normal search correctly afterwards.

#include "server/base/aleatorio.h"
#include "server/http/atender.h"
#include "server/http/respostas.h"
#include "tests/server/apoio.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

using servidor::Aleatorio;

namespace {

enum class Fim {
    recusa,          // refused with a reason, and the connection still serves the next request
    recusaEFim,      // refused with a reason, and the connection closed: what follows cannot be trusted
    recusaDaCamada,  // refused by the HTTP layer itself, with its own page, and the connection closed
    semResposta,     // nothing there reads as a request: the connection ends at once, unanswered
    incompleto,      // the client stops sending: a refusal or nothing, and the connection ends
    abandono,        // the client goes away in the middle; nothing to read
};

struct Ruim final {
    std::string bytes;
    Fim fim = Fim::recusa;
    int status = 400;
};

const std::string contexto = "&versao=%202.3&phone=C&user=-77&timer=45296,52";

std::string pesquisa(std::string_view tp, std::string_view ap, std::string_view mat)
{
    return "/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=" + std::string(tp) + "&ap="
        + std::string(ap) + "&mat=" + std::string(mat) + "&user=-77&timer=45296,52";
}

template <class T, std::size_t N>
const T& umDe(Aleatorio& sorte, const T (&opcoes)[N])
{
    return opcoes[sorte.abaixoDe(N)];
}

std::string digito(Aleatorio& sorte)
{
    return std::string(1, char('0' + sorte.abaixoDe(6)));
}

std::string textoDe(Aleatorio& sorte, std::string_view alfabeto, int minimo, int maximo)
{
    std::string t;
    for (int n = sorte.entre(minimo, maximo); n > 0; --n)
        t += alfabeto[sorte.abaixoDe(std::uint32_t(alfabeto.size()))];
    return t;
}

// 14 groups of codes that the pick text accepts, in any order.
std::vector<std::string> gruposValidos(Aleatorio& sorte)
{
    std::vector<std::string> grupos;
    for (int j = 0; j < 14; ++j) {
        std::string g;
        for (const char coluna : {'1', 'X', '2'})
            if (sorte.chance(30))
                g += std::string{coluna, umDe(sorte, {',', 'A', 'R'})};
        grupos.push_back(g);
    }
    return grupos;
}

std::string juntar(const std::vector<std::string>& grupos)
{
    std::string t;
    for (const std::string& g : grupos)
        t += g + "CRLF";
    return t;
}

// The six requests of the client, well formed.
// Each draw in a statement of its own: the order of a call's arguments
// varies between compilers, and the cases must not.
std::string pedidoValido(Aleatorio& sorte)
{
    const std::string tp = digito(sorte), ap = digito(sorte), mat = juntar(gruposValidos(sorte));
    const std::string alvos[] = {
        "/menupc&versao=%202.3&phone=C&timer=45296,52",
        pesquisa(tp, ap, mat),
        "/PesquisarJogosPeloCdigo=sorte" + contexto,
        "/loteca.php?PegarLoterica=qualquer%3B210008&versao=%202.3&phone=C&user=-77&timer=1",
        "/controle.php?rankings=user=-77&nomeapp=ravelta_app&versao=%202.3&phone=C&timer=1",
        "/controle.php?rankings2=user=-77&nomeapp=ravelta_app&versao=%202.3&phone=C&timer=1",
    };
    return teste::pedidoGet(umDe(sorte, alvos));
}

Ruim caminhoDesconhecido(Aleatorio& sorte)
{
    // "_" and then digits after any of these can never spell a known path.
    const char* inicios[] = {"/",         "/menup",         "/MENUPC",          "/menupc.php",
                             "/loteca.php", "/loteca.php?",  "/loteca.php?PesquisarJogos",
                             "/loteca.phpPegarLoterica=", "/controle.php?rankings", "/PesquisarJogosPelo"};
    const std::string inicio = umDe(sorte, inicios);
    const std::string resto = textoDe(sorte, "0123456789", 0, 12);
    return {teste::pedidoGet(inicio + "_" + resto + (sorte.chance(50) ? contexto : "")), Fim::recusa};
}

Ruim matMalformado(Aleatorio& sorte)
{
    std::vector<std::string> g = gruposValidos(sorte);
    std::string mat;
    const auto j = sorte.abaixoDe(14);
    switch (sorte.abaixoDe(10)) {
    case 0: g.erase(g.begin() + j); mat = juntar(g); break;               // 13 groups
    case 1: g.push_back(""); mat = juntar(g); break;                      // 15 groups
    case 2: g[j] += std::string{umDe(sorte, {'0', '3', 'x', 'Y', '-'}), ','}; mat = juntar(g); break;  // no column
    case 3: g[j] = std::string{'1', umDe(sorte, {'.', ';', 'Z', 'B', 'a'})}; mat = juntar(g); break;  // no mark
    case 4: g[j] = "X,XA"; mat = juntar(g); break;                        // a column twice in a group
    case 5: g[j] += "2"; mat = juntar(g); break;                          // a code cut in half
    case 6: mat = juntar(g) + umDe(sorte, {"1,", "2", "X", "CRL"}); break;  // after the 14th group
    case 7: mat = juntar(g) + std::string(sorte.entre(141, 400), '1'); break;  // too long
    case 8: mat = juntar(g); mat.replace(mat.rfind("CRLF"), 4, "crlf"); break;
    default: mat = ""; break;
    }
    const std::string tp = digito(sorte), ap = digito(sorte);
    return {teste::pedidoGet(pesquisa(tp, ap, mat)), Fim::recusa};
}

Ruim toleranciaForaDaFaixa(Aleatorio& sorte)
{
    const char* ruins[] = {"6", "7", "9", "10", "55", "-1", "+1", "1.0", "%36", "x", "%201", "1%20", "%D9%A3", ""};
    const std::string ruim = umDe(sorte, ruins);
    const std::string mat = juntar(gruposValidos(sorte));
    const std::string bom = digito(sorte);
    const bool tp = sorte.chance(50);
    return {teste::pedidoGet(pesquisa(tp ? ruim : bom, tp ? bom : ruim, mat)), Fim::recusa};
}

Ruim valorAusente(Aleatorio& sorte)
{
    const std::string mat = juntar(gruposValidos(sorte));
    const std::string base = "/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C";
    std::string espacos;
    for (int n = sorte.entre(0, 5); n > 0; --n)
        espacos += "%20";
    const std::string alvos[] = {
        base + "&ap=1&mat=" + mat + "&user=1",
        base + "&tp=1&mat=" + mat + "&user=1",
        base + "&tp=1&ap=1&user=1",
        base + "&tp&ap=1&mat=" + mat,
        base + "&tp=1&ap=1&mat",
        base + "&tp=1&ap=1&mat=" + mat + "&tp=2",            // two values for one field
        base + "&tp=1&ap=1&mat=" + mat + "&mat=" + mat,
        "/loteca.php?PesquisarJogos=h1=&h1=&tp=0&ap=0&mat=" + mat,
        "/PesquisarJogosPeloCdigo=" + espacos + contexto,
        "/loteca.php?PegarLoterica=linha%3B" + espacos + "&user=1",
        "/loteca.php?PegarLoterica=sem%20codigo&user=1",
        "/loteca.php?PegarLoterica=",
        "/controle.php?rankings=user=1&user=2",
    };
    return {teste::pedidoGet(umDe(sorte, alvos)), Fim::recusa};
}

Ruim percentualQuebrado(Aleatorio& sorte)
{
    const char* quebrados[] = {"%C3", "%FF", "%E2%82", "%C0%AF", "%ED%A0%80", "%F4%90%80%80", "%80"};
    const std::string q = umDe(sorte, quebrados);
    std::string mat = juntar(gruposValidos(sorte));
    const auto onde = sorte.abaixoDe(std::uint32_t(mat.size()));
    mat.insert(onde, umDe(sorte, {"%", "%4", "%G1", "%%", "%2"}));
    const std::string antes = textoDe(sorte, "abc", 0, 3), depois = textoDe(sorte, "xyz", 0, 3);
    const std::string tp = digito(sorte), ap = digito(sorte), tpQuebrado = umDe(sorte, {"%", "%3", "%G"});
    const std::string alvos[] = {
        "/PesquisarJogosPeloCdigo=" + antes + q + depois + contexto,
        "/loteca.php?PegarLoterica=linha" + q + "%3B210008&user=1",
        pesquisa(tp, ap, mat),
        pesquisa(tpQuebrado, ap, juntar(gruposValidos(sorte))),
    };
    return {teste::pedidoGet(umDe(sorte, alvos)), Fim::recusa};
}

Ruim alvoLongo(Aleatorio& sorte)
{
    const std::string inicio = "/PesquisarJogosPeloCdigo=";
    switch (sorte.abaixoDe(3)) {
    case 0:  // past the server's bound for a target, and still within the connection's memory
        return {teste::pedidoGet(inicio + std::string(std::size_t(sorte.entre(8200, 16000)), 'a')), Fim::recusa, 414};
    case 1:  // past what the HTTP layer holds for a whole head
        return {teste::pedidoGet(inicio + std::string(std::size_t(sorte.entre(40'000, 100'000)), 'c')),
                Fim::recusaDaCamada, 414};
    default:
        return {teste::pedidoGet(inicio + std::string(std::size_t(sorte.entre(201, 8000)), 'b') + contexto),
                Fim::recusa};
    }
}

Ruim bytesBinarios(Aleatorio& sorte)
{
    std::string lixo, semCortes;
    for (int n = sorte.entre(1, 64); n > 0; --n) {
        const char b = char(sorte.abaixoDe(256));
        lixo += b;
        // Nothing that ends or splits a request line, for a target that only the protocol refuses.
        semCortes += std::string_view("\0\n\r ?", 5).find(b) == std::string_view::npos ? b : '\xFE';
    }
    std::string mat = juntar(gruposValidos(sorte));
    const auto onde = sorte.abaixoDe(std::uint32_t(mat.size()));
    // A line feed ends the request line before its version; a NUL ends the
    // target there, whose pick is then cut short; the rest stay in the
    // target, where the pick text cannot have them.
    const char estranho = umDe(sorte, {'\0', '\n', ' ', '\x01', '\r', '\x1B', '\x7F', '\xFF'});
    mat.insert(onde, 1, estranho);
    const std::string tp = digito(sorte), ap = digito(sorte);
    const char alto = char(0x80 + sorte.abaixoDe(128));
    switch (sorte.abaixoDe(4)) {
    case 0: return {teste::pedidoGet("/" + std::string(1, alto) + semCortes), Fim::recusa};
    case 1: return {teste::pedidoGet(pesquisa(tp, ap, mat)), estranho == '\n' ? Fim::recusaDaCamada : Fim::recusa};
    case 2: return {"\x16\x03\x01\x02\x00\x01\x00\x01\xFC\x03\x03" + lixo, Fim::incompleto};  // TLS on the plain port
    default: return {lixo, Fim::incompleto};
    }
}

// A head past the connection's memory: one long line, or many short ones.
Ruim cabecalhoEnorme(Aleatorio& sorte)
{
    const auto tamanho = std::size_t(sorte.entre(40'000, 100'000));
    std::string cabecalhos;
    if (sorte.chance(50))
        cabecalhos = "X-Lixo: " + std::string(tamanho, 'z') + "\r\n";
    else
        while (cabecalhos.size() < tamanho)
            cabecalhos += "X-" + std::to_string(cabecalhos.size()) + ": z\r\n";
    return {"GET /menupc HTTP/1.1\r\nHost: 127.0.0.1\r\n" + cabecalhos + "\r\n", Fim::recusaDaCamada, 431};
}

Ruim linhaQuebrada(Aleatorio& sorte)
{
    static const Ruim linhas[] = {
        {"GET /menupc HTTP/2.0\r\n\r\n", Fim::recusaDaCamada, 505},
        {"GET /menupc HTTP/1.1 extra\r\n\r\n", Fim::recusaDaCamada, 400},
        {"GET  HTTP/1.1\r\n\r\n", Fim::recusaDaCamada, 400},
        {"GET /menupc\r\n\r\n", Fim::recusaDaCamada, 400},
        {"GET /menupc HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", Fim::recusaDaCamada, 400},
        {"LIXO\r\n\r\n", Fim::semResposta},
        // Methods are case-sensitive.
        {"get /menupc HTTP/1.1\r\nHost: a\r\n\r\n", Fim::recusaEFim, 400},
        {"BREW /menupc HTTP/1.1\r\n\r\n", Fim::recusaEFim, 400},
        {"DELETE /menupc HTTP/1.1\r\n\r\n", Fim::recusaEFim, 400},
        {"POST /menupc HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcde", Fim::recusaEFim, 400},
        // A body whose end could be read two ways, or not at all.
        {"GET /menupc HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 30\r\n\r\nabc", Fim::recusaEFim, 400},
        {"GET /menupc HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", Fim::recusaEFim,
         400},
        {"GET /menupc HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\nabc", Fim::recusaEFim, 501},
        {"GET /menupc HTTP/1.1\r\nContent-Length: 70000\r\n\r\n" + teste::pedidoGet("/menupc"), Fim::recusaEFim, 413},
    };
    return umDe(sorte, linhas);
}

Ruim truncado(Aleatorio& sorte)
{
    const std::string inteiro = pedidoValido(sorte);
    return {inteiro.substr(0, sorte.abaixoDe(std::uint32_t(inteiro.size() - 1)) + 1), Fim::incompleto};
}

Ruim abandonado(Aleatorio& sorte)
{
    const std::string inteiro = pedidoValido(sorte);
    return {inteiro.substr(0, sorte.abaixoDe(std::uint32_t(inteiro.size()))), Fim::abandono};
}

struct Tipo final {
    const char* nome;
    Ruim (*gerar)(Aleatorio&);
};

const Tipo tipos[] = {
    {"caminho desconhecido", caminhoDesconhecido}, {"mat malformado", matMalformado},
    {"tolerância fora da faixa", toleranciaForaDaFaixa}, {"valor ausente", valorAusente},
    {"percentual quebrado", percentualQuebrado},   {"alvo longo", alvoLongo},
    {"bytes binários", bytesBinarios},             {"cabeçalho enorme", cabecalhoEnorme},
    {"linha de pedido quebrada", linhaQuebrada},   {"pedido truncado", truncado},
    {"conexão abandonada", abandonado},
};

// A refusal by the HTTP layer: the status asked, and the connection told it ends.
void esperarRecusaDaCamada(const teste::RespostaBruta& r, int status, const std::string& pedido)
{
    const std::string resumo = testing::PrintToString(pedido.substr(0, 200));
    EXPECT_EQ(r.status, status) << resumo;
    EXPECT_EQ(r.cabecalhos.count("connection") ? r.cabecalhos.at("connection") : "", "close") << resumo;
}

// A refusal: the status asked, text, one line naming the reason.
void esperarRecusa(const teste::RespostaBruta& r, int status, const std::string& pedido)
{
    const std::string resumo = testing::PrintToString(pedido.substr(0, 200));
    EXPECT_EQ(r.status, status) << resumo;
    EXPECT_EQ(r.cabecalhos.count("content-type") ? r.cabecalhos.at("content-type") : "", servidor::tipoTexto)
        << resumo;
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
        limites.prazoCabecalho = std::chrono::seconds(60);
        servidor_ = new teste::ServidorDeTeste(teste::acervoDemoPequeno(), limites);
    }

    // What follows an answer that ends the connection: nothing, or the rest of a
    // page the HTTP layer sends twice over, and then the end.
    static bool terminaEmSeguida(teste::Conexao& c) { return c.encerradaDepoisDeDescartar(); }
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
        const Tipo& tipo = tipos[std::size_t(i) % std::size(tipos)];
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
            EXPECT_TRUE(terminaEmSeguida(c));
            break;
        case Fim::semResposta:
            EXPECT_FALSE(c.receber().has_value()) << ruim.bytes.substr(0, 200);
            break;
        case Fim::recusaDaCamada: {
            const auto r = c.receber();
            ASSERT_TRUE(r.has_value()) << ruim.bytes.substr(0, 200);
            esperarRecusaDaCamada(*r, ruim.status, ruim.bytes);
            EXPECT_TRUE(terminaEmSeguida(c));
            break;
        }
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
        int status;  // 0: nothing reads as a request, so nothing is answered
    };
    const Caso casos[] = {
        {"LIXO\r\nHost: 127.0.0.1\r\n\r\n", 0},
        {"GET /menupc HTTP/9.9\r\n\r\n", 505},
        {"POST /menupc HTTP/1.1\r\nContent-Length: 20\r\n\r\n" + teste::pedidoGet("/menupc").substr(0, 20), 400},
    };
    for (const Caso& caso : casos) {
        teste::Conexao c(servidor_->porta());
        c.enviar(caso.bytes);
        const auto r = c.receber();
        ASSERT_EQ(r.has_value(), caso.status != 0) << caso.bytes;
        if (r) {
            EXPECT_EQ(r->status, caso.status) << caso.bytes;
            EXPECT_EQ(r->cabecalhos.count("connection") ? r->cabecalhos.at("connection") : "", "close") << caso.bytes;
        }
        // Without the close, the rest would be read as requests of their own and answered.
        c.enviar(teste::pedidoGet("/menupc"));
        EXPECT_TRUE(terminaEmSeguida(c)) << caso.bytes;
    }
}

}  // namespace
