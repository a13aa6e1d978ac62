// The publishing listener's handler, called as the transport calls it: who
// gets through, what the others are told, the brake, the page and the log.
// The pools' own work is a recorder here; what it does to the store is
// tested with the real one on the wire.

#include "server/base/registro.h"
#include "server/publicacao/atendente_publicacao.h"
#include "server/publicacao/chaves.h"
#include "server/publicacao/pagina.h"
#include "tests/server/apoio_banco.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <map>

using namespace servidor;
using namespace std::chrono_literals;

namespace {

// Calls AtendentePublicacao directly, with no socket in between. PedidoMontado builds the request,
// the fixture supplies a real store with real keys, a hand-moved clock and a count of changes, and
// this recorder takes the place of the pools. A request that passes the key check leaves an entry
// in `chamadas`; one that is turned away leaves none, and that is how the tests tell the two
// apart. The tests share the store and its keys, while options, recorder, clock and count start
// anew in each test. Options have to be set before atendente() builds the handler.
class BoloesAnotados final : public BoloesDaLoterica {
public:
    // The body is copied into the entry because `csv` is only a view of the request's text. Shop
    // and body are both kept, so a test can check that the bytes arrive unaltered.
    PublicacaoFeita substituir(Banco&, const std::string& loterica, std::string_view csv) const override
    {
        chamadas.push_back("substituir " + loterica + " " + std::string(csv));
        return resposta;
    }
    std::string retirar(Banco&, const std::string& loterica) const override
    {
        chamadas.push_back("retirar " + loterica);
        // No line break here: the handler adds it, and the DELETE test expects "3 bolões
        // retirados\n".
        return "3 bolões retirados";
    }
    std::string escrever(Banco&, const std::string& loterica) const override
    {
        chamadas.push_back("escrever " + loterica);
        return "codigo_loterica;codigo_bolao\n" + loterica + ";B1\n";
    }

    // Mutable because the overrides are const. The handler must hold this very object, not a copy,
    // or the fixture would see an empty list.
    mutable std::vector<std::string> chamadas;
    // An accepted file by default. The log test relies on both halves: the text in brackets at the
    // end of the line, and the final 2 as boloes=2. A test of a refusal replaces the whole value.
    PublicacaoFeita resposta{true, "2 bolões publicados", {}, 2};
};

struct Campo final {
    std::string nome, valor;
};

// A request as the transport hands it over, with what it points into.
struct PedidoMontado final {
    std::string metodo = "PUT";
    std::string alvo = "/lotericas/210034/boloes";
    // Loopback is a peer the handler serves and whose x-real-ip it believes, so tests that are not
    // about addresses need not set this.
    std::string endereco = "127.0.0.1";
    std::vector<Campo> campos;
    // Twenty bytes, sent with whatever method the test chooses unless it clears them. The log
    // test's GET leaves them in place and so expects bytes=20.
    std::string corpo = "codigo_loterica;...\n";

    Resposta enviar(const Atendente& a) const
    {
        // Has to stay alive until atender returns, since the request points at these fields and at
        // this object's strings.
        std::vector<CampoHttp> vistos;
        for (const Campo& c : campos)
            vistos.push_back({c.nome, c.valor});
        PedidoHttp p;
        p.metodo = metodo;
        p.alvo = alvo;
        p.endereco = endereco;
        p.campos = vistos;
        p.corpo = corpo;
        return a.atender(p);
    }
};

// The first field with exactly this name, upper and lower case told apart. A missing field and an
// empty one both give "", so comparing with a non-empty text also proves that the field is there.
std::string campo(const Resposta& r, const std::string& nome)
{
    for (const auto& [n, v] : r.campos)
        if (n == nome)
            return v;
    return {};
}

class Publicacao : public testing::Test {
protected:
    // Runs once for the suite. Of the three lowest shop codes, the first two keep a live key and
    // the third has had one made and revoked. Tests here must leave those keys as they are,
    // because the others count on them.
    static void SetUpTestSuite()
    {
        pasta_ = std::make_unique<teste::PastaDeTeste>("atendente-publicacao");
        banco_ = *pasta_ / "banco.db";
        teste::gerarBanco(banco_, {20, 200, 1, 20});
        Banco b(banco_, Banco::Modo::escrita);
        Instrucao st = b.preparar("SELECT codigo FROM loterica ORDER BY codigo LIMIT 3");
        std::vector<std::string> codigos;
        while (st.passo())
            codigos.push_back(st.texto(0));
        // at() throws if the generated store has fewer than three shops, so the suite stops here
        // instead of going on with missing codes.
        central_ = codigos.at(0);
        praca_ = codigos.at(1);
        semChave_ = codigos.at(2);
        chaveCentral_ = criarChave(b, central_);
        chavePraca_ = criarChave(b, praca_);
        // The text has to be taken when the key is made: after the revocation there is nowhere to
        // read it from.
        const std::string revogada = criarChave(b, semChave_);
        revogarChave(b, semChave_);
        chaveRevogada_ = revogada;
    }
    static void TearDownTestSuite() { pasta_.reset(); }

    void SetUp() override
    {
        opcoes.banco = banco_;
        // Reads `agora` at each call, so moving it forward also moves time for a handler that is
        // already built.
        opcoes.relogio = [this] { return agora; };
    }

    // The handler works with the fixture's own recorder and count. Declared inside the test body
    // it is destroyed before them, and it should not be kept any longer than that. The log is
    // optional; most tests pass none.
    std::unique_ptr<AtendentePublicacao> atendente(Registro* registro = nullptr)
    {
        return std::make_unique<AtendentePublicacao>(opcoes, boloes, registro, [this] { ++mudancas; });
    }

    PedidoMontado de(const std::string& metodo, const std::string& loterica, const std::string& autorizacao)
    {
        PedidoMontado p;
        p.metodo = metodo;
        p.alvo = "/lotericas/" + loterica + "/boloes";
        // An empty text means no Authorization field at all, which is a different case from
        // "Bearer " with nothing after it. The name is in lower case, as in the other fields these
        // tests add.
        if (!autorizacao.empty())
            p.campos.push_back({"authorization", autorizacao});
        return p;
    }

    static inline std::unique_ptr<teste::PastaDeTeste> pasta_;
    static inline std::string banco_, central_, praca_, semChave_, chaveCentral_, chavePraca_, chaveRevogada_;
    OpcoesDoAtendente opcoes;
    BoloesAnotados boloes;
    // Any fixed start would do: the tests depend only on how far the clock moves from it.
    Freio::Instante agora = Freio::Instante(std::chrono::hours(100));
    int mudancas = 0;
};

// Whatever is wrong, the answer is the same 401, and nothing is done.
TEST_F(Publicacao, ChaveAusenteOuErradaRecebeOMesmo401)
{
    const auto a = atendente();
    // The answer to a request with no key is the yardstick. The others must match its body, and in
    // the table of cases its headers too, so a caller cannot learn whether the shop exists, has a
    // key or was merely given the wrong one.
    const Resposta referencia = de("PUT", central_, "").enviar(*a);
    ASSERT_EQ(referencia.status, 401);
    EXPECT_EQ(campo(referencia, "WWW-Authenticate"), "Bearer realm=\"publicacao\"");
    std::string mudada = chaveCentral_;
    // Puts 'B' where there was an 'A' and 'A' where there was anything else. The character is sure
    // to differ while the length and alphabet stay valid, so only the comparison of the key itself
    // can refuse it.
    mudada[0] = mudada[0] == 'A' ? 'B' : 'A';
    const std::pair<std::string, std::string> casos[] = {
        {"sem Authorization", ""},
        {"Bearer sem chave", "Bearer "},
        {"outro esquema", "Basic " + chaveCentral_},
        {"sem espaço", "Bearer" + chaveCentral_},
        {"a chave de outra lotérica", "Bearer " + chavePraca_},
        {"uma chave revogada, na sua lotérica", "Bearer " + chaveRevogada_},
        {"um caractere trocado", "Bearer " + mudada},
        {"a chave com algo depois", "Bearer " + chaveCentral_ + " x"},
        {"longa demais", "Bearer " + std::string(300, 'A')},
        {"o hash guardado", "Bearer " + hashDaChave(chaveCentral_)},
    };
    // Reading is guarded like writing. HEAD is held to the same body as the rest, so at this level
    // the handler does not drop it.
    for (const std::string metodo : {"PUT", "GET", "HEAD", "DELETE"}) {
        for (const auto& [nome, autorizacao] : casos) {
            // Four methods with ten cases and two shops make 48 failures from one address. A high
            // limit, and a fresh handler for each request, keep the brake from turning a 401 into
            // a 429.
            opcoes.freio.falhasLivresPorEndereco = 1000;
            const Resposta r = de(metodo, central_, autorizacao).enviar(*atendente());
            EXPECT_EQ(r.status, 401) << metodo << " " << nome;
            EXPECT_EQ(r.corpo, referencia.corpo) << metodo << " " << nome;
            EXPECT_EQ(r.campos, referencia.campos) << metodo << " " << nome;
        }
        // A shop that does not exist, and one without a key, look the same.
        for (const std::string& loterica : {std::string("999999"), semChave_}) {
            const Resposta r = de(metodo, loterica, "Bearer " + chaveCentral_).enviar(*atendente());
            EXPECT_EQ(r.status, 401) << metodo << " " << loterica;
            EXPECT_EQ(r.corpo, referencia.corpo) << metodo << " " << loterica;
        }
    }
    // Checked once, after all the refusals: none of them reached the pools or announced a change.
    EXPECT_TRUE(boloes.chamadas.empty()) << testing::PrintToString(boloes.chamadas);
    EXPECT_EQ(mudancas, 0);
}

TEST_F(Publicacao, AChaveCertaFazOQuePede)
{
    const auto a = atendente();
    const std::string autorizacao = "Bearer " + chaveCentral_;
    PedidoMontado put = de("PUT", central_, autorizacao);
    // Not a valid file, and with mixed line endings on purpose: the handler has to pass the body
    // on byte for byte and leave its reading to the pools.
    put.corpo = "o arquivo inteiro\r\ncom duas linhas\n";
    const Resposta r = put.enviar(*a);
    EXPECT_EQ(r.status, 200) << r.corpo;
    EXPECT_EQ(r.corpo, "2 bolões publicados\n");
    EXPECT_EQ(campo(r, "Cache-Control"), "no-store");
    EXPECT_EQ(mudancas, 1);

    // The scheme is accepted in lower case and with several spaces before the key. With no space
    // at all it is refused, as the table of wrong keys shows.
    const Resposta g = de("GET", central_, "bearer   " + chaveCentral_).enviar(*a);
    EXPECT_EQ(g.status, 200);
    EXPECT_EQ(g.tipo, "text/csv; charset=utf-8");
    EXPECT_EQ(g.corpo, "codigo_loterica;codigo_bolao\n" + central_ + ";B1\n");

    const Resposta d = de("DELETE", central_, autorizacao).enviar(*a);
    EXPECT_EQ(d.status, 200);
    EXPECT_EQ(d.corpo, "3 bolões retirados\n");
    // PUT took the count to 1 and DELETE to 2; the GET between them added nothing, since reading
    // changes no pools.
    EXPECT_EQ(mudancas, 2);
    const std::vector<std::string> esperadas = {"substituir " + central_ + " " + put.corpo, "escrever " + central_,
                                                "retirar " + central_};
    EXPECT_EQ(boloes.chamadas, esperadas);
}

TEST_F(Publicacao, ArquivoRecusadoDizOsMotivosPorLinha)
{
    // A refusal as the pools report it. Each pair becomes a line of the answer, so {3, "j1
    // inválido..."} is sent as "linha 3: j1 inválido...", and the summary comes last.
    boloes.resposta = {false,
                       "nada foi publicado: 2 linhas rejeitadas",
                       {{3, "j1 inválido: \"3\""}, {7, "bolão de outra lotérica: \"210071\""}},
                       5};
    const Resposta r = de("PUT", central_, "Bearer " + chaveCentral_).enviar(*atendente());
    EXPECT_EQ(r.status, 422);
    EXPECT_EQ(r.corpo, "linha 3: j1 inválido: \"3\"\nlinha 7: bolão de outra lotérica: \"210071\"\n"
                       "nada foi publicado: 2 linhas rejeitadas\n");
    EXPECT_EQ(mudancas, 0) << "nada mudou, mas o servidor foi recarregar";
}

// The brake: an address that keeps failing gets 429 and its Retry-After
// without its key being looked at; the shop's own clerk, elsewhere, goes on.
TEST_F(Publicacao, FalhasRepetidasSaoFreadas)
{
    // Three failures are free. The fourth is still answered 401 but starts a wait of one second,
    // so the fifth request is the first to get 429.
    opcoes.freio.falhasLivresPorEndereco = 3;
    const auto a = atendente();
    PedidoMontado errado = de("PUT", central_, "Bearer " + chavePraca_);
    errado.campos.push_back({"x-real-ip", "198.51.100.9"});
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(errado.enviar(*a).status, 401) << i;
    const Resposta freada = errado.enviar(*a);
    EXPECT_EQ(freada.status, 429);
    EXPECT_EQ(campo(freada, "Retry-After"), "1");
    // The right key from that address waits too: while braked, nothing is checked.
    PedidoMontado certoDoAtacante = de("PUT", central_, "Bearer " + chaveCentral_);
    certoDoAtacante.campos.push_back({"x-real-ip", "198.51.100.9"});
    EXPECT_EQ(certoDoAtacante.enviar(*a).status, 429);
    EXPECT_TRUE(boloes.chamadas.empty());

    PedidoMontado certo = de("PUT", central_, "Bearer " + chaveCentral_);
    // Same shop, same instant, another address: the wait belongs to the address that failed, not
    // to the shop it tried.
    certo.campos.push_back({"x-real-ip", "203.0.113.4"});
    EXPECT_EQ(certo.enviar(*a).status, 200);

    // One second is enough even after two requests answered 429, so requests made during the wait
    // do not lengthen it. The wrong key sent now is checked again, fails, and brings a wait of two
    // seconds, which the next request reads in Retry-After.
    agora += 1s;
    EXPECT_EQ(errado.enviar(*a).status, 401) << "a espera passou";
    EXPECT_EQ(campo(errado.enviar(*a), "Retry-After"), "2") << "a espera não dobrou";
}

// X-Real-IP is nginx's word, believed from loopback and from the machine
// named by --publicacao-via; any other peer is not served at all.
TEST_F(Publicacao, SoONginxDizOEnderecoDoCliente)
{
    opcoes.via = "10.0.0.5";
    // With no free failures the first wrong key already starts a wait. The second request then
    // shows whom the handler took the client to be: 429 if the same one, 401 if another.
    opcoes.freio.falhasLivresPorEndereco = 0;
    struct Caso final {
        std::string par;
        std::string realIp;
        int status;  // of a first wrong key, then of a second from another X-Real-IP
        int depois;
    };
    const Caso casos[] = {
        {"127.0.0.1", "198.51.100.1", 401, 401},  // nginx here: each client on its own
        {"10.0.0.5", "198.51.100.1", 401, 401},   // nginx there
        {"127.0.0.1", "", 401, 429},              // no X-Real-IP: the peer itself
        {"127.0.0.1", "não é endereço", 401, 429},
        {"10.0.0.6", "198.51.100.1", 403, 403},
        {"192.0.2.1", "", 403, 403},
    };
    for (const Caso& c : casos) {
        // A new handler for each row, because the count of failures lives in it and several rows
        // share the peer 127.0.0.1.
        const auto a = atendente();
        PedidoMontado p = de("PUT", central_, "Bearer x");
        p.endereco = c.par;
        if (!c.realIp.empty())
            p.campos.push_back({"x-real-ip", c.realIp});
        EXPECT_EQ(p.enviar(*a).status, c.status) << c.par << " " << c.realIp;
        // Only a valid address is changed for the second request. Without x-real-ip the last field
        // is the Authorization, which must stay as it is; the unreadable value is kept to show
        // that the client is then taken to be the peer.
        if (!c.realIp.empty() && c.realIp != "não é endereço")
            p.campos.back().valor = "198.51.100.2";
        EXPECT_EQ(p.enviar(*a).status, c.depois) << c.par << " " << c.realIp;
    }
}

TEST_F(Publicacao, CadaPedidoDaLotericaEhUmaLinhaDoRegistroSemAChave)
{
    // Nobody reads the pipe until the log is done, so what is written must fit in its buffer.
    // Three short lines do.
    int tubo[2];
    ASSERT_EQ(::pipe(tubo), 0);
    {
        // Declared before the handler that uses it, and so destroyed after it. The block ends both
        // before the write end is closed.
        Registro registro(tubo[1]);
        const auto a = atendente(&registro);
        PedidoMontado certo = de("PUT", central_, "Bearer " + chaveCentral_);
        certo.corpo = std::string(1234, 'x');
        certo.campos.push_back({"x-real-ip", "203.0.113.4"});
        certo.enviar(*a);
        PedidoMontado errado = de("DELETE", central_, "Bearer " + chavePraca_);
        // An empty body gives bytes=0, and with no x-real-ip the address in the line is the peer's
        // own.
        errado.corpo.clear();
        errado.enviar(*a);
        de("GET", central_, "").enviar(*a);
        // A request for the page, which must add no line: the expected text has only the three
        // requests made to the shop.
        PedidoMontado pagina;
        pagina.metodo = "GET";
        pagina.alvo = "/";
        pagina.enviar(*a);
        // The log must have finished before the pipe is read, or the comparison could see only
        // part of the lines.
        ASSERT_TRUE(registro.encerrar(5s));
    }
    ::close(tubo[1]);
    std::string lido;
    char bloco[4096];
    // read returns 0 only once the write end is closed; with it open, this loop would wait forever
    // after the last line.
    for (ssize_t n; (n = ::read(tubo[0], bloco, sizeof bloco)) > 0;)
        lido.append(bloco, std::size_t(n));
    ::close(tubo[0]);
    // The log gives the reason that the 401 keeps from the client: "sem chave" for no key, "chave
    // que não confere" for a wrong one. A request that publishes nothing has "-" as its number of
    // pools.
    const std::string esperado = "publicação PUT loterica=" + central_
                                 + " endereco=203.0.113.4 bytes=1234 boloes=2 resultado=200 "
                                   "(2 bolões publicados)\n"
                                   "publicação DELETE loterica="
                                 + central_
                                 + " endereco=127.0.0.1 bytes=0 boloes=- resultado=401 "
                                   "(chave que não confere)\n"
                                   "publicação GET loterica="
                                 + central_ + " endereco=127.0.0.1 bytes=20 boloes=- resultado=401 (sem chave)\n";
    EXPECT_EQ(lido, esperado);
    for (const std::string& chave : {chaveCentral_, chavePraca_})
        EXPECT_EQ(lido.find(chave), std::string::npos);
}

// The page, its script and its style: all from here, nothing inline that
// the policy would have to allow, no cookie.
TEST_F(Publicacao, APaginaNaoDependeDeNadaDeFora)
{
    const auto a = atendente();
    const std::map<std::string, std::string> tipos = {{"/", "text/html; charset=utf-8"},
                                                      {"/publicar.js", "text/javascript; charset=utf-8"},
                                                      {"/publicar.css", "text/css; charset=utf-8"}};
    for (const auto& [alvo, tipo] : tipos) {
        for (const std::string metodo : {"GET", "HEAD"}) {
            PedidoMontado p;
            p.metodo = metodo;
            p.alvo = alvo;
            p.corpo.clear();
            const Resposta r = p.enviar(*a);
            EXPECT_EQ(r.status, 200) << alvo;
            EXPECT_EQ(r.tipo, tipo) << alvo;
            // Compares with the constant the handler is built with, so this proves that the header
            // is sent, not what the policy says.
            EXPECT_EQ(campo(r, "Content-Security-Policy"), politicaDaPagina) << alvo;
            EXPECT_EQ(campo(r, "X-Content-Type-Options"), "nosniff") << alvo;
            for (const auto& [nome, valor] : r.campos)
                EXPECT_NE(nome, "Set-Cookie") << alvo;
            // No absolute address in the page, the script or the style, and so nothing fetched by
            // a full URL from another host.
            EXPECT_EQ(r.corpo.find("://"), std::string::npos) << alvo;
        }
        // The default method is PUT, which these paths refuse while naming the methods they
        // accept.
        PedidoMontado put;
        put.alvo = alvo;
        const Resposta r = put.enviar(*a);
        EXPECT_EQ(r.status, 405) << alvo;
        EXPECT_EQ(campo(r, "Allow"), "GET, HEAD") << alvo;
    }
    const std::string html(paginaHtml());
    // The only script and the only style sheet are the listener's own.
    EXPECT_NE(html.find("<script src=\"/publicar.js\" defer></script>"), std::string::npos);
    EXPECT_NE(html.find("<link rel=\"stylesheet\" href=\"/publicar.css\">"), std::string::npos);
    // Besides inline code, this rules out a form that the browser could submit by itself: the key
    // should travel only in the header that the script sets.
    for (const std::string proibido :
         {"<script>", "style=", " onclick", " onsubmit", " onload", "<img", "<iframe", "action=", "<form method"})
        EXPECT_EQ(html.find(proibido), std::string::npos) << proibido;
    const std::string script(paginaScript());
    // Neither text turned into markup or code, nor the key left behind in the browser's storage or
    // in a cookie.
    for (const std::string proibido : {"innerHTML", "eval(", "localStorage", "sessionStorage", "document.cookie"})
        EXPECT_EQ(script.find(proibido), std::string::npos) << proibido;
    EXPECT_NE(script.find("\"Authorization\": \"Bearer \""), std::string::npos);
    // Tells fetch to send no cookies or other stored credentials, so the Authorization field is
    // the only proof sent.
    EXPECT_NE(script.find("credentials: \"omit\""), std::string::npos);
    for (const std::string palavra : {"Código da lotérica", "Chave", "Publicar", "Bolões publicados"})
        EXPECT_NE(html.find(palavra), std::string::npos) << palavra;
}

TEST_F(Publicacao, OQueNaoEhDaPublicacao)
{
    const auto a = atendente();
    // Sent without a key, these get 404 and not 401: the path is judged before the key is asked
    // for. An empty shop code, as in "/lotericas//boloes", is not a shop's path at all.
    const std::pair<std::string, int> casos[] = {
        {"/menupc", 404},
        {"/lotericas/210034", 404},
        {"/lotericas//boloes", 404},
        {"/favicon.ico", 404},
    };
    for (const auto& [alvo, status] : casos) {
        PedidoMontado p;
        p.metodo = "GET";
        p.alvo = alvo;
        EXPECT_EQ(p.enviar(*a).status, status) << alvo;
    }
    EXPECT_TRUE(boloes.chamadas.empty());
}

}  // namespace
