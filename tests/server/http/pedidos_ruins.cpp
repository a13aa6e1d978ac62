#include "tests/server/http/pedidos_ruins.h"

#include "tests/server/apoio.h"

#include <iterator>

namespace teste::ruins {

using servidor::Aleatorio;

std::string pesquisa(std::string_view tp, std::string_view ap, std::string_view mat)
{
    return "/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=" + std::string(tp) + "&ap=" + std::string(ap)
           + "&mat=" + std::string(mat) + "&user=-77&timer=45296,52";
}

std::string juntar(const std::vector<std::string>& grupos)
{
    std::string t;
    for (const std::string& g : grupos)
        t += g + "CRLF";
    return t;
}

namespace {

const std::string contexto = "&versao=%202.3&phone=C&user=-77&timer=45296,52";

template <class T, std::size_t N> const T& umDe(Aleatorio& sorte, const T (&opcoes)[N])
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
    const char* inicios[] = {"/",
                             "/menup",
                             "/MENUPC",
                             "/menupc.php",
                             "/loteca.php",
                             "/loteca.php?",
                             "/loteca.php?PesquisarJogos",
                             "/loteca.phpPegarLoterica=",
                             "/controle.php?rankings",
                             "/PesquisarJogosPelo"};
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
    case 0:
        g.erase(g.begin() + j);
        mat = juntar(g);
        break;  // 13 groups
    case 1:
        g.push_back("");
        mat = juntar(g);
        break;  // 15 groups
    case 2:
        g[j] += std::string{umDe(sorte, {'0', '3', 'x', 'Y', '-'}), ','};
        mat = juntar(g);
        break;  // no column
    case 3:
        g[j] = std::string{'1', umDe(sorte, {'.', ';', 'Z', 'B', 'a'})};
        mat = juntar(g);
        break;  // no mark
    case 4:
        g[j] = "X,XA";
        mat = juntar(g);
        break;  // a column twice in a group
    case 5:
        g[j] += "2";
        mat = juntar(g);
        break;  // a code cut in half
    case 6:
        mat = juntar(g) + umDe(sorte, {"1,", "2", "X", "CRL"});
        break;  // after the 14th group
    case 7:
        mat = juntar(g) + std::string(sorte.entre(141, 400), '1');
        break;  // too long
    case 8:
        mat = juntar(g);
        mat.replace(mat.rfind("CRLF"), 4, "crlf");
        break;
    default:
        mat = "";
        break;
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
        base + "&tp=1&ap=1&mat=" + mat + "&tp=2",  // two values for one field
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
        return {teste::pedidoGet(inicio + std::string(std::size_t(sorte.entre(40'000, 100'000)), 'c')), Fim::recusaEFim,
                414};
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
        // No blank or control byte, which the request line refuses, for a target that only the protocol refuses.
        const auto u = static_cast<unsigned char>(b);
        semCortes += u <= ' ' || u == 0x7F || b == '?' ? '\xFE' : b;
    }
    std::string mat = juntar(gruposValidos(sorte));
    const auto onde = sorte.abaixoDe(std::uint32_t(mat.size()));
    // A line feed ends the request line before its version, a CR inside a
    // line has no reading, a space splits the target and a control byte
    // stands in it: each ends the connection. A byte past ASCII stays in
    // the target, refused there, and the connection goes on.
    const char estranho = umDe(sorte, {'\0', '\n', ' ', '\x01', '\r', '\x1B', '\x7F', '\xFF'});
    mat.insert(onde, 1, estranho);
    const std::string tp = digito(sorte), ap = digito(sorte);
    const char alto = char(0x80 + sorte.abaixoDe(128));
    switch (sorte.abaixoDe(4)) {
    case 0:
        return {teste::pedidoGet("/" + std::string(1, alto) + semCortes), Fim::recusa};
    case 1: {
        const bool naLinha = estranho != '\xFF';
        return {teste::pedidoGet(pesquisa(tp, ap, mat)), naLinha ? Fim::recusaEFim : Fim::recusa};
    }
    case 2:
        return {"\x16\x03\x01\x02\x00\x01\x00\x01\xFC\x03\x03" + lixo, Fim::incompleto};  // TLS on the plain port
    default:
        return {lixo, Fim::incompleto};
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
    return {"GET /menupc HTTP/1.1\r\nHost: 127.0.0.1\r\n" + cabecalhos + "\r\n", Fim::recusaEFim, 431};
}

Ruim linhaQuebrada(Aleatorio& sorte)
{
    static const Ruim linhas[] = {
        {"GET /menupc HTTP/2.0\r\n\r\n", Fim::recusaEFim, 505},
        {"GET /menupc HTTP/1.1 extra\r\n\r\n", Fim::recusaEFim, 400},
        {"GET  HTTP/1.1\r\n\r\n", Fim::recusaEFim, 400},
        {"GET /menupc\r\n\r\n", Fim::recusaEFim, 400},
        {"GET /menupc HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", Fim::recusaEFim, 400},
        {"LIXO\r\n\r\n", Fim::recusaEFim, 400},
        {"\x16\x03\x01\x02\x00\x01\x00\x01\xFC\x03\x03", Fim::recusaEFim, 400},  // TLS: refused before it ends a line
        // Methods are case-sensitive: one HTTP does not define gets 501, one the port does not take 405.
        {"get /menupc HTTP/1.1\r\nHost: a\r\n\r\n", Fim::recusaEFim, 501},
        {"BREW /menupc HTTP/1.1\r\n\r\n", Fim::recusaEFim, 501},
        {"DELETE /menupc HTTP/1.1\r\n\r\n", Fim::recusaEFim, 405},
        {"POST /menupc HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcde", Fim::recusaEFim, 405},
        // A body whose end could be read two ways, or not at all; and any body at all.
        {"GET /menupc HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 30\r\n\r\nabc", Fim::recusaEFim, 400},
        {"GET /menupc HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 3\r\n\r\nabc", Fim::recusaEFim, 400},
        {"GET /menupc HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", Fim::recusaEFim,
         400},
        {"GET /menupc HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\nabc", Fim::recusaEFim, 400},
        {"GET /menupc HTTP/1.1\r\nContent-Length: 70000\r\n\r\n" + teste::pedidoGet("/menupc"), Fim::recusaEFim, 413},
        {"GET /menupc HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\nabcde", Fim::recusaEFim, 413},
        {"GET /menupc HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string("8000\r\n")
             + std::string(0x8000, 'a') + "\r\n8000\r\n" + std::string(0x8000, 'a') + "\r\n1\r\na\r\n0\r\n\r\n",
         Fim::recusaEFim, 411},
        // A space or a control byte in the target, which readers split or cut in different places.
        {"GET /PesquisarJogosPeloCdigo=Lot rica HTTP/1.1\r\nHost: a\r\n\r\n", Fim::recusaEFim, 400},
        {"GET  /menupc HTTP/1.1\r\nHost: a\r\n\r\n", Fim::recusaEFim, 400},
        {"GET /menupc\t HTTP/1.1\r\nHost: a\r\n\r\n", Fim::recusaEFim, 400},
        // One request read two ways by servers that guess the host.
        {"GET /menupc HTTP/1.1\r\n\r\n", Fim::recusaEFim, 400},
        {"GET /menupc HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", Fim::recusaEFim, 400},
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

const Tipo tiposRuins[] = {
    {"caminho desconhecido", caminhoDesconhecido},
    {"mat malformado", matMalformado},
    {"tolerância fora da faixa", toleranciaForaDaFaixa},
    {"valor ausente", valorAusente},
    {"percentual quebrado", percentualQuebrado},
    {"alvo longo", alvoLongo},
    {"bytes binários", bytesBinarios},
    {"cabeçalho enorme", cabecalhoEnorme},
    {"linha de pedido quebrada", linhaQuebrada},
    {"pedido truncado", truncado},
    {"conexão abandonada", abandonado},
};

}  // namespace

std::span<const Tipo> tipos()
{
    return tiposRuins;
}

}  // namespace teste::ruins
