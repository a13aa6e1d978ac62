// Reading the raw request target: the six forms, the decoding, and what is refused.

#include "server/protocolo/pedido.h"
#include "server/protocolo/url.h"
#include "server/base/utf8.h"
#include "tests/server/apoio.h"

#include <gtest/gtest.h>

using namespace servidor;

namespace {

// Fourteen groups with nothing marked, each the four letters CRLF; substr(4) therefore leaves
// thirteen. recusas is built from this string, so it has to stay defined above it.
const std::string vazio = teste::mat({});

// The three values go in raw, without encoding, so that malformed ones reach the reader as
// written.
std::string pesquisa(std::string_view tp, std::string_view ap, std::string_view m)
{
    return "/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=" + std::string(tp) + "&ap=" + std::string(ap)
           + "&mat=" + std::string(m) + "&user=-12345&timer=45296,52";
}

// Reads a target that should be accepted as a T. An error or another kind of request marks the
// test as failed and gives an empty T, so the remaining checks still run.
template <class T> T lido(std::string_view alvo)
{
    const auto p = lerPedido(alvo);
    if (const Erro* e = std::get_if<Erro>(&p))
        ADD_FAILURE() << alvo << ": " << e->motivo;
    else if (!std::holds_alternative<T>(std::get<Pedido>(p)))
        ADD_FAILURE() << alvo << ": outro pedido";
    else
        return std::get<T>(std::get<Pedido>(p));
    return T{};
}

TEST(Pedido, AsSeisFormasDoCliente)
{
    EXPECT_TRUE(std::holds_alternative<PedidoConcurso>(
        std::get<Pedido>(lerPedido("/menupc&versao=%202.3&phone=C&timer=45296,52"))));

    // Games count from 0, so 13 is the last. The mark after the column picks the field: a comma
    // goes to secos, A to peloMenos, R to contra. Columns are bits, so "1,X," gives coluna1 |
    // colunaX.
    const auto b = lido<PedidoBoloes>(pesquisa("2", "5", teste::mat({{0, "1,X,"}, {13, "2A"}, {7, "XR"}})));
    EXPECT_EQ(b.toleranciaTriplos, 2);
    EXPECT_EQ(b.toleranciaAmarelos, 5);
    EXPECT_EQ(b.palpite[0].secos, coluna1 | colunaX);
    EXPECT_EQ(b.palpite[13].peloMenos, coluna2);
    EXPECT_EQ(b.palpite[7].contra, colunaX);

    EXPECT_EQ(lido<PedidoLoterica>("/PesquisarJogosPeloCdigo=210034&user=1&versao=%202.3&phone=C&timer=1").texto,
              "210034");
    EXPECT_EQ(lido<PedidoDetalhes>("/loteca.php?PegarLoterica=" + teste::codificar("Casa; bolão 3;210034")
                                   + "&versao=%202.3&phone=C&user=1&timer=1")
                  .codigo,
              "210034");
    EXPECT_EQ(
        lido<PedidoRanking>("/controle.php?rankings=user=7&nomeapp=ravelta_app&versao=%202.3&phone=C&timer=1").criterio,
        Criterio::secos);
    EXPECT_EQ(lido<PedidoRanking>("/controle.php?rankings2=user=7&nomeapp=ravelta_app&versao=%202.3&phone=C&timer=1")
                  .criterio,
              Criterio::pontos);
}

TEST(Pedido, TextoDaLotericaDecodificadoDepoisDeCortarNosE)
{
    // The text holds an encoded &. Decoding before cutting at the & would end it at "São José ".
    const std::string texto = "São José & Filhos #2 +100%";
    const auto p = lido<PedidoLoterica>("/PesquisarJogosPeloCdigo=" + teste::codificar(texto)
                                        + "&user=1&versao=%202.3&phone=C&timer=1");
    EXPECT_EQ(p.texto, texto);
    // Spaces at the ends go, as the client trims them too; the inner ones stay, and so do tabs.
    EXPECT_EQ(lido<PedidoLoterica>("/PesquisarJogosPeloCdigo=%20%20a%20%20b%20&user=1").texto, "a  b");
    EXPECT_EQ(lido<PedidoLoterica>("/PesquisarJogosPeloCdigo=%09a%20%09&user=1").texto, "\ta \t");
}

TEST(Pedido, DetalhesUsamOCodigoDepoisDoUltimoPontoEVirgula)
{
    // The whole line is encoded, so the &, = and ; inside a name arrive as text and do not split
    // the request.
    const auto alvo = [](std::string_view linha) {
        return "/loteca.php?PegarLoterica=" + teste::codificar(linha) + "&versao=%202.3&phone=C&user=1&timer=1";
    };
    EXPECT_EQ(lido<PedidoDetalhes>(alvo("Sorte & Cia; a=b&c;  98765 ")).codigo, "98765");
    EXPECT_EQ(lido<PedidoDetalhes>(alvo(";1")).codigo, "1");
}

TEST(Decodificacao, Percentual)
{
    // A plus sign stays a plus, and a % without two hex digits after it is kept as it is: in
    // "%%41" the first % stays and the rest gives A.
    const std::pair<std::string_view, std::string_view> casos[] = {
        {"%41%62", "Ab"}, {"%c3%a3", "ã"},  {"a+b", "a+b"}, {"%20", " "}, {"100%", "100%"},
        {"%4", "%4"},     {"%zz1", "%zz1"}, {"%%41", "%A"}, {"%26", "&"}, {"", ""},
    };
    for (const auto& [entrada, saida] : casos)
        EXPECT_EQ(decodificarPercentual(entrada), saida) << entrada;
}

TEST(Decodificacao, Utf8)
{
    EXPECT_TRUE(utf8Valido("São José ✓ 😀"));
    // The bytes are printed escaped, as raw ones could garble the report.
    for (std::string_view ruim : {"\xFF", "\xC3", "\xC3\x28", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"})
        EXPECT_FALSE(utf8Valido(ruim)) << testing::PrintToString(std::string(ruim));
}

struct Recusa {
    const char* nome;
    std::string alvo;
};

// Cases on a bad code swap it in for the first group, so the count stays at fourteen and the code
// alone is the reason to refuse. In the last case the cut at the & leaves "Sorte", with no
// semicolon.
const Recusa recusas[] = {
    {"mat com 13 grupos", pesquisa("0", "0", vazio.substr(4))},
    {"mat com 15 grupos", pesquisa("0", "0", vazio + "CRLF")},
    {"mat com código depois do último grupo", pesquisa("0", "0", vazio + "1,")},
    {"mat com letra desconhecida", pesquisa("0", "0", "1BCRLF" + vazio.substr(4))},
    {"mat com coluna desconhecida", pesquisa("0", "0", "3,CRLF" + vazio.substr(4))},
    {"mat com código pela metade", pesquisa("0", "0", vazio.substr(4) + "1")},
    {"mat com coluna repetida", pesquisa("0", "0", "1,1ACRLF" + vazio.substr(4))},
    {"mat longo demais", pesquisa("0", "0", std::string(141, '1'))},
    {"mat vazio", pesquisa("0", "0", "")},
    {"sem mat", "/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=0&ap=0&user=1&timer=1"},
    {"tp 6", pesquisa("6", "0", vazio)},
    {"tp x", pesquisa("x", "0", vazio)},
    {"tp vazio", pesquisa("", "0", vazio)},
    {"tp 10", pesquisa("10", "0", vazio)},
    {"tp negativo", pesquisa("-1", "0", vazio)},
    {"sem tp", "/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&ap=0&mat=" + vazio + "&user=1"},
    {"ap 6", pesquisa("0", "6", vazio)},
    {"tp repetido", pesquisa("0", "0", vazio) + "&tp=1"},
    {"caminho desconhecido", "/index.html"},
    {"raiz", "/"},
    {"php sem pedido", "/loteca.php?Outra=1"},
    {"ranking desconhecido", "/controle.php?rankings3=user=1"},
    {"loteca sem interrogação", "/loteca.phpPesquisarJogos=h1="},
    {"pesquisa de lotérica vazia", "/PesquisarJogosPeloCdigo=%20&user=1"},
    {"pesquisa de lotérica longa", "/PesquisarJogosPeloCdigo=" + std::string(maximoTextoPesquisa + 1, 'a')},
    {"pesquisa que não é UTF-8", "/PesquisarJogosPeloCdigo=%C3&user=1"},
    {"detalhes sem ponto e vírgula", "/loteca.php?PegarLoterica=Sorte%20Grande&user=1"},
    {"detalhes sem código", "/loteca.php?PegarLoterica=Sorte%3B%20%20&user=1"},
    {"detalhes com ; cru cortado no &", "/loteca.php?PegarLoterica=Sorte&x;123"},
};

// GoogleTest finds this by the argument's type and shows the case's name in place of its raw
// bytes.
void PrintTo(const Recusa& c, std::ostream* os)
{
    *os << c.nome;
}

class Recusado : public testing::TestWithParam<Recusa> {};

TEST_P(Recusado, ComMotivoDeUmaLinha)
{
    const auto p = lerPedido(GetParam().alvo);
    // Must stop here on failure: std::get below would throw if the target had been accepted.
    ASSERT_TRUE(ehErro(p)) << GetParam().alvo;
    const std::string& motivo = std::get<Erro>(p).motivo;
    EXPECT_FALSE(motivo.empty());
    EXPECT_EQ(motivo.find_first_of("\r\n;"), std::string::npos) << motivo;
}

// Test names take just letters, digits and underscores, so "tp 6" becomes tp_6 and each byte of an
// accented letter an underscore. Two names differing only in such characters would clash. The cast
// is needed because isalnum is undefined for negative values.
INSTANTIATE_TEST_SUITE_P(Pedido, Recusado, testing::ValuesIn(recusas), [](const auto& info) {
    std::string n;
    for (const char ch : std::string(info.param.nome))
        n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
});

}  // namespace
