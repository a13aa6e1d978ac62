// The real quinvara-servidor with its publishing listener, driven on the
// wire as curl and nginx drive it: every bad input refused with nothing
// written, a publication served by every server reading the store, a
// reload meanwhile, the log, and the server killed at each write of one.

#include "server/acervo/banco.h"
#include "server/http/escuta.h"
#include "server/publicacao/chaves.h"
#include "tests/server/apoio.h"
#include "tests/server/apoio_banco.h"
#include "tests/server/processo.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string cabecalho = "codigo_loterica;codigo_bolao;preco_cota;cotas;cotas_disponiveis;j1;j2;j3;j4;j5;j6;j7;"
                              "j8;j9;j10;j11;j12;j13;j14\n";

std::string lista(const std::string& loterica, const std::string& prefixo, int n)
{
    std::string t = cabecalho;
    for (int i = 1; i <= n; ++i)
        t += loterica + ";" + prefixo + "-" + std::to_string(i) + ";" + std::to_string(10 + i % 50)
             + ",50;10;5;1;X;2;1X;12;X2;1X2;1;1;1;1;1;1;1\n";
    return t;
}

// The port of the line "<marca>http://A:P" on the process's standard output, or -1.
int portaNaSaida(teste::Processo& p, const std::string& marca)
{
    for (const auto fim = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < fim;) {
        const std::string s = p.saida();
        if (const auto i = s.find(marca); i != std::string::npos) {
            if (const auto f = s.find('\n', i); f != std::string::npos)
                return std::atoi(s.c_str() + s.rfind(':', f) + 1);
        }
        p.esperarSaida(marca, 100ms);
    }
    return -1;
}

std::string pedido(const std::string& metodo, const std::string& alvo, const std::string& chave,
                   const std::string& corpo, const std::string& extra = {})
{
    std::string t = metodo + " " + alvo + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!chave.empty())
        t += "Authorization: Bearer " + chave + "\r\n";
    if (!corpo.empty() || metodo == "PUT")
        t += "Content-Length: " + std::to_string(corpo.size()) + "\r\n";
    return t + extra + "\r\n" + corpo;
}

class ProcessoPublicacao : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::signal(SIGPIPE, SIG_IGN);
        pasta_ = std::make_unique<teste::PastaDeTeste>("processo-publicacao");
        modelo_ = *pasta_ / "modelo.db";
        teste::gerarBanco(modelo_, {20, 400, 1, 50});
        servidor::Banco b(modelo_, servidor::Banco::Modo::escrita);
        servidor::Instrucao st = b.preparar("SELECT codigo FROM loterica ORDER BY codigo LIMIT 3");
        std::vector<std::string> c;
        while (st.passo())
            c.push_back(st.texto(0));
        central_ = c.at(0);
        outra_ = c.at(1);
        chave_ = servidor::criarChave(b, central_);
        chaveOutra_ = servidor::criarChave(b, outra_);
        revogada_ = servidor::criarChave(b, c.at(2));
        servidor::revogarChave(b, c.at(2));
        semChave_ = c.at(2);
    }
    static void TearDownTestSuite() { pasta_.reset(); }

    void SetUp() override
    {
        banco = *pasta_ / "banco.db";
        for (const char* resto : {"", "-journal", "-wal", "-shm"})
            fs::remove(banco + resto);
        fs::copy_file(modelo_, banco);
    }

    // The server on the store, the players on a free port, the shops on another.
    std::unique_ptr<teste::Processo> servir(std::optional<std::string> executavel = {}, std::string morrerEm = {})
    {
        std::vector<std::string> args{"--banco", banco, "--porta", "0", "--publicacao", "127.0.0.1:0"};
        if (!morrerEm.empty())
            args.insert(args.begin(), morrerEm);
        auto p = std::make_unique<teste::Processo>(
            teste::Processo::Opcoes{.argumentos = args, .executavel = std::move(executavel)});
        jogadores = p->porta();
        publicacao = portaNaSaida(*p, "publicação em ");
        return p;
    }

    teste::RespostaBruta trocar(int porta, const std::string& bytes, const char* origem = nullptr)
    {
        teste::Conexao c(porta, origem);
        EXPECT_TRUE(c.enviar(bytes));
        auto r = c.receber();
        if (!r)
            throw std::runtime_error("o servidor fechou sem responder");
        return *r;
    }

    std::string publicados(const std::string& loterica)
    {
        return trocar(publicacao, pedido("GET", "/lotericas/" + loterica + "/boloes",
                                         loterica == outra_ ? chaveOutra_ : chave_, ""))
            .corpo;
    }

    std::string detalhes(int porta, const std::string& loterica)
    {
        return trocar(porta, teste::pedidoGet("/loteca.php?PegarLoterica=linha%3B" + loterica
                                              + "&versao=%202.3&phone=C&user=-77&timer=1"))
            .corpo;
    }

    // Waits, at most `prazo`, until the players' details of the shop on
    // `porta` say `quantos` pools; false at the end of the wait.
    bool serveAte(int porta, const std::string& loterica, int quantos, std::chrono::milliseconds prazo)
    {
        const std::string linha = "Bolões no concurso 1150: " + std::to_string(quantos) + "\r\n";
        for (const auto fim = std::chrono::steady_clock::now() + prazo; std::chrono::steady_clock::now() < fim;)
            if (detalhes(porta, loterica).find(linha) != std::string::npos)
                return true;
        return detalhes(porta, loterica).find(linha) != std::string::npos;
    }

    static inline std::unique_ptr<teste::PastaDeTeste> pasta_;
    static inline std::string modelo_, central_, outra_, semChave_, chave_, chaveOutra_, revogada_;
    std::string banco;
    int jogadores = -1;
    int publicacao = -1;
};

// Each bad input, on the wire: its answer, and nothing written.
TEST_F(ProcessoPublicacao, CadaEntradaRuimEhRecusadaSemGravarNada)
{
    auto s = servir();
    ASSERT_GT(jogadores, 0) << s->erros();
    ASSERT_GT(publicacao, 0) << s->saida() << s->erros();
    const std::string alvo = "/lotericas/" + central_ + "/boloes";
    const std::string boa = lista(central_, "N", 3);
    const std::string inteiro = pedido("PUT", alvo, chave_, boa);
    struct Caso final {
        const char* nome;
        bool naPortaDosJogadores;
        std::string bytes;
        int status;               // 0: the server ends the connection with no answer
        std::string corpo;        // the start of the answer's body; empty: not checked
        bool paraNoMeio = false;  // the client stops sending after these bytes
    };
    const Caso casos[] = {
        {"sem chave", false, pedido("PUT", alvo, "", boa), 401, "não autorizado"},
        {"a chave de outra lotérica", false, pedido("PUT", alvo, chaveOutra_, boa), 401, "não autorizado"},
        {"uma chave revogada", false, pedido("PUT", "/lotericas/" + semChave_ + "/boloes", revogada_, boa), 401,
         "não autorizado"},
        {"corpo acima de 16 MiB, recusado antes de vir", false,
         "PUT " + alvo + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + chave_
             + "\r\nContent-Length: 16777217\r\n\r\n",
         413, ""},
        {"corpo em pedaços", false,
         "PUT " + alvo + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + chave_
             + "\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n0\r\n\r\n",
         411, ""},
        {"um bolão de outra lotérica", false,
         pedido("PUT", alvo, chave_, boa + outra_ + ";N-9;10;10;5;1;1;1;1;1;1;1;1;1;1;1;1;1;1\n"), 422,
         "linha 5: bolão de outra lotérica: \"" + outra_ + "\""},
        {"uma linha quebrada", false, pedido("PUT", alvo, chave_, cabecalho + central_ + ";N-1;10;10;5;1;1\n"), 422,
         "linha 2: 7 campos em vez de 19\nnada foi publicado: 1 linha rejeitada\n"},
        // A body that stops short of its length: never taken for a whole file.
        {"corpo que para no meio", false, inteiro.substr(0, inteiro.size() - 9), 0, "", true},
        {"PUT na porta dos jogadores", true, pedido("PUT", alvo, chave_, boa), 405, ""},
        {"corpo na porta dos jogadores", true, pedido("GET", alvo, chave_, boa), 413, ""},
    };
    const std::string antes = publicados(central_);
    const std::string detalhesAntes = detalhes(jogadores, central_);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        teste::Conexao conexao(c.naPortaDosJogadores ? jogadores : publicacao);
        ASSERT_TRUE(conexao.enviar(c.bytes));
        if (c.paraNoMeio)
            conexao.terminarEnvio();
        const auto resposta = conexao.receber();
        if (c.status == 0) {
            EXPECT_FALSE(resposta.has_value()) << resposta->status << " " << resposta->corpo;
            EXPECT_EQ(publicados(central_), antes);
            continue;
        }
        ASSERT_TRUE(resposta.has_value()) << "o servidor fechou sem responder";
        const teste::RespostaBruta& r = *resposta;
        EXPECT_EQ(r.status, c.status) << r.corpo;
        if (!c.corpo.empty()) {
            EXPECT_TRUE(r.corpo.starts_with(c.corpo)) << r.corpo;
        }
        if (c.status == 405) {
            EXPECT_EQ(r.cabecalhos.at("allow"), "GET, HEAD");
        }
        EXPECT_EQ(publicados(central_), antes);
    }
    // Nothing reached the players either: a reload would have shown it.
    s->sinal(SIGHUP);
    ASSERT_TRUE(s->esperarErros("recarregado: ", 20s)) << s->erros();
    EXPECT_EQ(detalhes(jogadores, central_), detalhesAntes);
}

// A publication is served within 2 s by every server on the store: the
// one that wrote it and another that only reads it; and a withdrawal too.
// A SIGHUP in the middle of a publication changes nothing of it.
TEST_F(ProcessoPublicacao, APublicacaoChegaATodoServidorDoBanco)
{
    auto s = servir();
    ASSERT_GT(publicacao, 0) << s->saida() << s->erros();
    teste::Processo outro(teste::Processo::Opcoes{.argumentos = {"--banco", banco, "--porta", "0"}});
    const int portaDoOutro = outro.porta();
    ASSERT_GT(portaDoOutro, 0) << outro.erros();
    ASSERT_EQ(detalhes(portaDoOutro, central_), detalhes(jogadores, central_));

    const teste::RespostaBruta r = trocar(publicacao, pedido("PUT", "/lotericas/" + central_ + "/boloes", chave_,
                                                             lista(central_, "N", 3)));
    ASSERT_EQ(r.status, 200) << r.corpo;
    EXPECT_TRUE(r.corpo.starts_with("concurso 1150, 1 lotérica: 3 bolões novos, 0 substituídos, ")) << r.corpo;
    EXPECT_TRUE(serveAte(jogadores, central_, 3, 2s)) << detalhes(jogadores, central_);
    EXPECT_TRUE(serveAte(portaDoOutro, central_, 3, 2s)) << detalhes(portaDoOutro, central_);

    // Many publications with reloads asked for meanwhile: each one whole.
    for (int i = 0; i < 10; ++i) {
        s->sinal(SIGHUP);
        outro.sinal(SIGHUP);
        const int n = 1 + i % 4;
        const auto p = trocar(publicacao, pedido("PUT", "/lotericas/" + central_ + "/boloes", chave_,
                                                 lista(central_, "H" + std::to_string(i), n)));
        ASSERT_EQ(p.status, 200) << p.corpo;
        EXPECT_EQ(publicados(central_), lista(central_, "H" + std::to_string(i), n));
    }

    const auto d = trocar(publicacao, pedido("DELETE", "/lotericas/" + central_ + "/boloes", chave_, ""));
    ASSERT_EQ(d.status, 200) << d.corpo;
    EXPECT_TRUE(serveAte(jogadores, central_, 0, 2s)) << detalhes(jogadores, central_);
    EXPECT_TRUE(serveAte(portaDoOutro, central_, 0, 2s)) << detalhes(portaDoOutro, central_);
}

// Wrong keys braked on the wire: one address that keeps failing gets 429
// with Retry-After, its key no longer looked at; addresses that failed
// against the shop do not lock out its clerk, who never failed.
TEST_F(ProcessoPublicacao, ChavesErradasFreadasSemTrancarALoterica)
{
    auto s = servir();
    ASSERT_GT(publicacao, 0) << s->saida() << s->erros();
    const std::string alvo = "/lotericas/" + central_ + "/boloes";
    const std::string corpo = lista(central_, "F", 2);
    int falhas = 0;
    std::optional<teste::RespostaBruta> freada;
    // Each failure past the free ones doubles the wait: a loaded machine
    // that takes longer than one between two requests meets the next.
    while (!freada && falhas < 20) {
        auto r = trocar(publicacao, pedido("PUT", alvo, chaveOutra_, corpo), "127.0.0.9");
        if (r.status == 429)
            freada = r;
        else
            ASSERT_EQ(r.status, 401) << r.corpo;
        falhas += r.status == 401;
    }
    ASSERT_TRUE(freada) << "20 chaves erradas seguidas sem 429";
    EXPECT_GE(falhas, 6) << "freada antes das falhas livres";
    ASSERT_TRUE(freada->cabecalhos.contains("retry-after"));
    EXPECT_GE(std::stoi(freada->cabecalhos.at("retry-after")), 1);
    // Braked, even the right key waits: nothing tells the attacker it was right.
    EXPECT_EQ(trocar(publicacao, pedido("PUT", alvo, chave_, corpo), "127.0.0.9").status, 429);
    // Many addresses failing once each: each is answered, then all of them
    // wait once the shop has met enough.
    for (int i = 0; i < 12; ++i) {
        const std::string origem = "127.0.1." + std::to_string(10 + i);
        EXPECT_EQ(trocar(publicacao, pedido("PUT", alvo, chaveOutra_, corpo), origem.c_str()).status, 401) << origem;
    }
    EXPECT_EQ(trocar(publicacao, pedido("PUT", alvo, chaveOutra_, corpo), "127.0.1.10").status, 429);
    const auto daLoja = trocar(publicacao, pedido("PUT", alvo, chave_, corpo), "127.0.0.1");
    EXPECT_EQ(daLoja.status, 200) << daLoja.corpo;
    EXPECT_EQ(publicados(central_), corpo);
    const std::string linha = " endereco=127.0.0.9 bytes=" + std::to_string(corpo.size())
                              + " boloes=- resultado=429 (freada: ";
    EXPECT_TRUE(s->esperarSaida(linha, 10s)) << s->saida();
}

// One line of the log for each request of a shop, with what the operator
// needs; never a key.
TEST_F(ProcessoPublicacao, UmaLinhaDoRegistroPorPedidoSemAChave)
{
    auto s = servir();
    ASSERT_GT(publicacao, 0) << s->saida() << s->erros();
    const std::string corpo = lista(central_, "L", 2);
    trocar(publicacao, pedido("PUT", "/lotericas/" + central_ + "/boloes", chave_, corpo));
    trocar(publicacao, pedido("PUT", "/lotericas/" + central_ + "/boloes", chaveOutra_, corpo));
    const std::string esperadas[] = {
        "publicação PUT loterica=" + central_ + " endereco=127.0.0.1 bytes=" + std::to_string(corpo.size())
            + " boloes=2 resultado=200 (concurso 1150, 1 lotérica: 2 bolões novos",
        "publicação PUT loterica=" + central_ + " endereco=127.0.0.1 bytes=" + std::to_string(corpo.size())
            + " boloes=- resultado=401 (chave que não confere)\n",
    };
    for (const std::string& linha : esperadas)
        EXPECT_TRUE(s->esperarSaida(linha, 10s)) << linha << "\n" << s->saida();
    // The reload that serves it says what it is for: no SIGHUP was sent.
    EXPECT_TRUE(s->esperarErros("recarregando " + banco + " (publicação)\n", 10s)) << s->erros();
    EXPECT_EQ(s->erros().find("(SIGHUP)"), std::string::npos) << s->erros();
    s->sinal(SIGTERM);
    EXPECT_EQ(s->esperarFim(20s), std::optional<int>(0));
    for (const std::string& chave : {chave_, chaveOutra_}) {
        EXPECT_EQ(s->saida().find(chave), std::string::npos);
        EXPECT_EQ(s->erros().find(chave), std::string::npos);
    }
}

// The server killed by SIGKILL at each write of a publication: the store
// is whole with the shop's old list or its new one, the next start serves
// it, and the publication sent again goes through.
TEST_F(ProcessoPublicacao, MortoEmCadaGravacaoDaPublicacaoNadaSePerde)
{
    const std::string novo = lista(central_, "M", 50);
    std::string antes, depois;
    {
        auto s = servir();
        ASSERT_GT(publicacao, 0) << s->erros();
        antes = publicados(central_);
        ASSERT_EQ(trocar(publicacao, pedido("PUT", "/lotericas/" + central_ + "/boloes", chave_, novo)).status, 200);
        depois = publicados(central_);
        ASSERT_NE(antes, depois);
    }
    int mortes = 0;
    for (long n = 1;; ++n) {
        SCOPED_TRACE("morto na gravação " + std::to_string(n));
        SetUp();
        auto s = servir(MORRER_AO_GRAVAR, std::to_string(n));
        ASSERT_GT(publicacao, 0) << s->erros();
        teste::Conexao c(publicacao);
        c.enviar(pedido("PUT", "/lotericas/" + central_ + "/boloes", chave_, novo));
        std::optional<teste::RespostaBruta> r;
        try {
            r = c.receber();
        } catch (const std::exception&) {}
        if (r && r->status == 200)
            break;
        ASSERT_EQ(s->esperarFim(20s), std::optional<int>(128 + SIGKILL)) << (r ? r->corpo : "");
        ++mortes;
        auto de_novo = servir();
        ASSERT_GT(publicacao, 0) << de_novo->erros();
        const std::string agora = publicados(central_);
        ASSERT_TRUE(agora == antes || agora == depois) << "a list neither before nor after:\n" << agora;
        const auto outraVez = trocar(publicacao, pedido("PUT", "/lotericas/" + central_ + "/boloes", chave_, novo));
        EXPECT_EQ(outraVez.status, 200) << outraVez.corpo;
        EXPECT_EQ(publicados(central_), depois);
    }
    std::printf("servidor morto em %d gravações de uma publicação, em cada uma o banco inteiro\n", mortes);
    EXPECT_GT(mortes, 1);
}

// Both sockets handed over by systemd, told apart by name whatever their
// order: the players get the players' answers, the shops the publishing;
// and a shops' socket off loopback is refused before anything is served.
TEST_F(ProcessoPublicacao, OsDoisSocketsDoSystemdPeloNome)
{
    struct Caso final {
        const char* nome;
        const char* enderecoDaPublicacao;
        bool publicacaoPrimeiro;
        bool serve;
    };
    const Caso casos[] = {
        {"os jogadores primeiro", "127.0.0.1", false, true},
        {"a publicação primeiro", "127.0.0.1", true, true},
        {"a publicação fora do loopback", "0.0.0.0", false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto j = servidor::abrirEscuta("127.0.0.1", 0);
        auto p = servidor::abrirEscuta(c.enderecoDaPublicacao, 0);
        ASSERT_TRUE(std::holds_alternative<servidor::Escuta>(j) && std::holds_alternative<servidor::Escuta>(p));
        const servidor::Escuta ej = std::get<servidor::Escuta>(j), ep = std::get<servidor::Escuta>(p);
        teste::Processo s(teste::Processo::Opcoes{.argumentos = {"--banco", banco},
                                                  .socketDoSystemd = ej.fd,
                                                  .socketDaPublicacao = ep.fd,
                                                  .publicacaoPrimeiro = c.publicacaoPrimeiro});
        ::close(ej.fd);
        ::close(ep.fd);
        if (!c.serve) {
            EXPECT_EQ(s.esperarFim(20s), std::optional<int>(1));
            EXPECT_NE(s.erros().find("não é do loopback"), std::string::npos) << s.erros();
            continue;
        }
        ASSERT_TRUE(s.esperarSaida(
            "publicação em http://127.0.0.1:" + std::to_string(ep.porta) + " (socket do systemd)\n", 30s))
            << s.saida() << s.erros();
        publicacao = ep.porta;
        const auto r = trocar(ep.porta, pedido("GET", "/lotericas/" + central_ + "/boloes", chave_, ""));
        EXPECT_EQ(r.status, 200) << r.corpo;
        EXPECT_TRUE(r.corpo.starts_with(cabecalho)) << r.corpo;
        EXPECT_NE(detalhes(ej.porta, central_).find("Bolões no concurso 1150: "), std::string::npos);
        // Each port keeps to its own: no shops' path on the players', no players' answer on the shops'.
        EXPECT_EQ(trocar(ej.porta, pedido("PUT", "/lotericas/" + central_ + "/boloes", chave_, "x")).status, 405);
        EXPECT_EQ(trocar(ep.porta, teste::pedidoGet("/loteca.php?PegarLoterica=linha%3B" + central_)).status, 404);
    }
}

// The shops' address taken by another program: the server says so and
// serves nothing, rather than run without the publishing it was asked for.
TEST_F(ProcessoPublicacao, EnderecoDaPublicacaoOcupadoNaoServeNada)
{
    auto ocupada = servidor::abrirEscuta("127.0.0.1", 0);
    ASSERT_TRUE(std::holds_alternative<servidor::Escuta>(ocupada));
    const servidor::Escuta e = std::get<servidor::Escuta>(ocupada);
    teste::Processo s(teste::Processo::Opcoes{
        .argumentos = {"--banco", banco, "--porta", "0", "--publicacao", "127.0.0.1:" + std::to_string(e.porta)}});
    EXPECT_EQ(s.esperarFim(20s), std::optional<int>(1));
    ::close(e.fd);
    EXPECT_NE(s.erros().find("não foi possível escutar a publicação em 127.0.0.1:" + std::to_string(e.porta)
                             + ": a porta já está em uso"),
              std::string::npos)
        << s.erros();
    EXPECT_EQ(s.saida().find("escutando em"), std::string::npos) << s.saida();
}

}  // namespace
