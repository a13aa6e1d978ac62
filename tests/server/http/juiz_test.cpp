// The server's reading of requests beside Boost.Beast's request parser: each
// difference that docs/servidor.md lists is there as listed (Beast reads the
// bytes one way, the server another, and the judge lets it pass), and every
// seed of the judge's fuzz target reads alike.

#include "fuzz/servidor/juizo.h"
#include "fuzz/servidor/referencia.h"
#include "server/http/leitura.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using juiz::LeituraDeReferencia;
using servidor::LeitorDePedidos;
using servidor::RegraDoOuvinte;

// The first thing the server makes of the bytes: "GET /a", "GET /a (fecha)",
// "recusa 400", or nothing while it waits for more.
std::string primeiraLeitura(std::string_view bytes, const RegraDoOuvinte& regra)
{
    LeitorDePedidos leitor(juiz::cabecaDoJuiz, regra);
    for (std::size_t pos = 0;;) {
        const LeitorDePedidos::Passo p = leitor.ler(bytes.substr(pos));
        pos += p.consumidos;
        if (p.tipo == LeitorDePedidos::Tipo::pedido)
            return leitor.pedido().metodo + ' ' + leitor.pedido().alvo + (leitor.pedido().manter ? "" : " (fecha)");
        if (p.tipo == LeitorDePedidos::Tipo::recusa)
            return "recusa " + std::to_string(leitor.recusa().status);
        if (p.tipo == LeitorDePedidos::Tipo::maisBytes && (p.consumidos == 0 || pos == bytes.size()))
            return "";
    }
}

// What Beast makes of the same bytes as sent: "aceita", "aceita e fecha", "recusa".
std::string leituraDoBeast(std::string_view bytes, std::size_t corpoMaximo)
{
    const LeituraDeReferencia b = juiz::lerComReferencia(bytes, corpoMaximo);
    switch (b.fim) {
    case LeituraDeReferencia::Fim::inteiro:
        return b.manter ? "aceita" : "aceita e fecha";
    case LeituraDeReferencia::Fim::recusado:
        return "recusa";
    case LeituraDeReferencia::Fim::incompleto:
        break;
    }
    return "";
}

TEST(Juiz, CadaDiferencaPrevistaEComoADocumentacaoDiz)
{
    struct Caso final {
        std::string bytes;
        std::string nosso, beast;
    };
    const std::string h = "Host: a\r\n";
    const Caso casos[] = {
        // Forms the server takes and Beast does not: compared in the form Beast takes.
        {"GET /a HTTP/1.1\nHost: a\n\n", "GET /a", "recusa"},
        {"\r\n\nGET /a HTTP/1.1\r\n" + h + "\r\n", "GET /a", "recusa"},
        // What the server refuses and Beast takes.
        {"GET /a HTTP/1.1\r\n" + h + "X: a\r\n b\r\n\r\n", "recusa 400", "aceita"},
        {"GET /a HTTP/1.1\r\n" + h + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n", "recusa 411", "aceita"},
        {"GET /a HTTP/1.1\r\n" + h + "Transfer-Encoding: gzip\r\n\r\n", "recusa 400", "aceita"},
        {"GET /a HTTP/1.1\r\n" + h + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", "recusa 501", "aceita"},
        {"GET /a HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", "recusa 400", "aceita e fecha"},
        {"GET /a HTTP/1.1\r\n" + h + "Content-Length: 0\r\nContent-Length: 0\r\n\r\n", "recusa 400", "aceita"},
        {"GET /a HTTP/1.1\r\n" + h + "Content-Length: 0, 0\r\n\r\n", "recusa 400", "aceita"},
        {"GET /a HTTP/1.1\r\n\r\n", "recusa 400", "aceita"},
        {"GET /a HTTP/1.1\r\n" + h + h + "\r\n", "recusa 400", "aceita"},
        {"POST /a HTTP/1.1\r\n" + h + "\r\n", "recusa 405", "aceita"},
        {"BREW /a HTTP/1.1\r\n" + h + "\r\n", "recusa 501", "aceita"},
        {std::string(33, 'G'), "recusa 501", ""},
        {"GET /a HTTP/1.1\r\n" + h + "X: " + std::string(juiz::cabecaDoJuiz, 'x') + "\r\n\r\n", "recusa 431", "aceita"},
        // How the connection goes on.
        {"GET /a HTTP/1.0\r\nConnection: keep-alive, close\r\n\r\n", "GET /a (fecha)", "aceita"},
        {"GET /a HTTP/1.1\r\n" + h + "Proxy-Connection: close\r\n\r\n", "GET /a", "aceita e fecha"},
        {"GET /a HTTP/1.1\r\n" + h + "Proxy-Connection: a b\r\n\r\n", "GET /a", "recusa"},
    };
    const RegraDoOuvinte jogadores;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(testing::PrintToString(caso.bytes.substr(0, 100)));
        EXPECT_EQ(primeiraLeitura(caso.bytes, jogadores), caso.nosso);
        EXPECT_EQ(leituraDoBeast(caso.bytes, jogadores.corpoMaximo), caso.beast);
        EXPECT_EQ(juiz::divergencia(caso.bytes, jogadores, juiz::cabecaDoJuiz), "");
    }
}

TEST(Juiz, AsSementesDoAlvoDeFuzzLeemIgual)
{
    const std::filesystem::path pasta = std::filesystem::path(QUINVARA_FONTES) / "fuzz/corpus/servidor_juiz";
    int sementes = 0;
    for (const auto& entrada : std::filesystem::directory_iterator(pasta)) {
        std::ifstream f(entrada.path(), std::ios::binary);
        const std::string semente{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
        if (semente.empty())
            continue;
        SCOPED_TRACE(entrada.path().filename().string());
        ++sementes;
        EXPECT_EQ(juiz::divergencia(std::string_view(semente).substr(1),
                                    juiz::ouvinteDoJuiz(static_cast<std::uint8_t>(semente[0])), juiz::cabecaDoJuiz),
                  "");
    }
    EXPECT_GT(sementes, 0) << "sem sementes em " << pasta;
}

}  // namespace
