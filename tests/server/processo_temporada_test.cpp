// A whole season on one store, each step a command of the operator's, run
// as the real program while the real server serves the store to several
// clients under load. After each step the six answers are what the step
// should give, as written here; no answer at any time mixes two states.
// The same on a store in WAL mode, with a connection held open all along so
// that commits stay in the log and only the log tells of them.

#include "server/acervo/banco.h"
#include "tests/server/apoio.h"
#include "tests/server/apoio_banco.h"
#include "tests/server/processo.h"
#include "tests/server/temporada_apoio.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Relogio = std::chrono::steady_clock;

// The values index alvos, nomes and Respostas, so all three keep this order. pedidos stands last
// and is their size: a new request goes before it, with an entry in each array and in the answers
// of the season.
enum Pedido : std::size_t { concurso, pesquisa, lotericas, detalhes, porSecos, porPontos, pedidos };

// The search by text asks for "sorte", which two of the three lottery names contain, and the
// details are asked by the code after the encoded semicolon, 210101. The steps below choose their
// data around these two.
const std::array<std::string, pedidos> alvos = {
    "/menupc&versao=%202.3&phone=C&timer=1",
    "/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=0&ap=0&mat=" + teste::mat({}) + "&user=-77&timer=1",
    "/PesquisarJogosPeloCdigo=sorte&user=-77&versao=%202.3&phone=C&timer=1",
    "/loteca.php?PegarLoterica=Casa%20da%20Sorte%3B210101&versao=%202.3&phone=C&user=-77&timer=1",
    "/controle.php?rankings=user=-77&nomeapp=ravelta_app&versao=%202.3&phone=C&timer=1",
    "/controle.php?rankings2=user=-77&nomeapp=ravelta_app&versao=%202.3&phone=C&timer=1",
};
const std::array<const char*, pedidos> nomes = {"concurso", "pesquisa",  "lotéricas",
                                                "detalhes", "por secos", "pontos totais"};

using Respostas = std::array<std::string, pedidos>;

// The contest answer: 14 blocks of team, % 1, % X, team, % 2, a blank line between blocks.
std::string blocos(const std::string& prefixo, std::initializer_list<std::pair<int, std::array<int, 3>>> outros = {})
{
    // Games not named in outros get 45, 30, 25. With {1, {60, 20, 20}} and the prefix "1 ", the
    // first block reads 1 Casa 1, 60, 20, 1 Fora 1, 20, one to a line.
    std::string t;
    for (int j = 1; j <= 14; ++j) {
        std::array<int, 3> p = {45, 30, 25};
        for (const auto& [jogo, pcts] : outros)
            if (jogo == j)
                p = pcts;
        // Each block ends in its own line break, so the extra one put before blocks 2 to 14 makes
        // the blank line; there is none before the first or after the last.
        t += (j > 1 ? "\r\n" : "") + prefixo + "Casa " + std::to_string(j) + "\r\n" + std::to_string(p[0]) + "\r\n"
             + std::to_string(p[1]) + "\r\n" + prefixo + "Fora " + std::to_string(j) + "\r\n" + std::to_string(p[2])
             + "\r\n";
    }
    return t;
}

const std::string boaSorte = "Lotérica Boa Sorte - São Paulo/SP | ";
const std::string casaDaSorte = "Casa da Sorte - Porto Alegre/RS | ";
const std::string peQuente = "Lotérica Pé Quente - Recife/PE | ";

// The argument is the contest and the count of bolões in it, as "1: 0"; the rest of the answer
// does not change while the lottery is registered.
std::string detalhesDaCasa(const std::string& concursoEBoloes)
{
    return "Casa da Sorte\r\nCódigo: 210101\r\nEndereço: Rua dos Andradas, 1001\r\nCidade: Porto Alegre/RS\r\n"
           "Telefone: (51) 3224-2222\r\nBolões no concurso "
           + concursoEBoloes + "\r\n";
}

const std::string cabecalhoBoloes = "codigo_loterica;codigo_bolao;preco_cota;cotas;cotas_disponiveis;j1;j2;j3;j4;j5;"
                                    "j6;j7;j8;j9;j10;j11;j12;j13;j14\n";

// One command and what it should leave behind. The answers are the whole state after the step, not
// just what changed, since the load compares any of the six with any step in its window.
struct Passo final {
    const char* nome;
    std::vector<std::string> argumentos;  // after the program's name; {F} the store, {A} the file
    // Written to {A} before the command runs; left empty by the steps whose arguments have no {A}.
    std::string arquivo;
    std::string linha;  // the last line of standard output
    Respostas respostas;
};

// The season, step by step, with what each step should leave in the answers.
std::vector<Passo> temporada()
{
    // r is carried from step to step and copied into each Passo, so a step assigns just the
    // answers it changes. Moving or inserting a step changes what the later ones inherit, and also
    // the bolão numbers they expect.
    std::vector<Passo> p;
    // In the order of Pedido. With no lottery registered the details are empty, and the rankings
    // stay empty until a contest has been played.
    Respostas r = {blocos("1 "), "sem resultados", "sem resultados", "", "", ""};
    p.push_back({"abrir o concurso 1",
                 {"concurso", "abrir", "--banco", "{F}", "1", "{A}"},
                 teste::jogosCsv("1 "),
                 "concurso 1 aberto com 14 jogos",
                 r});

    // The lottery now exists, so its details have a body, with no bolões yet. The file gives its
    // state as "rs" and the answer must show RS.
    r[detalhes] = detalhesDaCasa("1: 0");
    p.push_back({"incluir as lotéricas",
                 {"lotericas", "importar", "--banco", "{F}", "{A}"},
                 "codigo;nome;endereco;cidade;uf;telefone\n"
                 "210008;Lotérica Boa Sorte;Avenida Paulista, 1500;São Paulo;SP;(11) 3251-0000\n"
                 "210063;Lotérica Pé Quente;Rua da Aurora, 325;Recife;PE;(81) 3423-1111\n"
                 "210101;Casa da Sorte;Rua dos Andradas, 1001;Porto Alegre;rs;(51) 3224-2222\n",
                 "lotéricas: 3 novas, 0 atualizadas, 0 já estavam assim",
                 r});

    // Cheapest quota first: 5, 8, 12,50, 35. The bolão numbers follow the lines of the file below,
    // so A1 is 1 and C1 is 4. A1 has one 1X2 and four pairs (1X, 12, X2, 1X), hence 1 triplo, 4
    // duplos; A2 has no quotas left and is still listed, as esgotado.
    r[pesquisa] = boaSorte + "0 triplos, 0 duplos | R$ 5,00 a cota | esgotado | bolão 2;210008\r\n" + casaDaSorte
                  + "0 triplos, 0 duplos | R$ 8,00 a cota | 1 cota à venda | bolão 4;210101\r\n" + boaSorte
                  + "1 triplo, 4 duplos | R$ 12,50 a cota | 7 cotas à venda | bolão 1;210008\r\n" + peQuente
                  + "2 triplos, 3 duplos | R$ 35,00 a cota | 10 cotas à venda | bolão 3;210063\r\n";
    // Here the order is by lottery name, then by price: Casa da Sorte comes first though its quota
    // costs more than bolão 2. Pé Quente does not contain "sorte" and is left out.
    r[lotericas] = casaDaSorte + "0 triplos, 0 duplos | R$ 8,00 a cota | 1 cota à venda | bolão 4;210101\r\n" + boaSorte
                   + "0 triplos, 0 duplos | R$ 5,00 a cota | esgotado | bolão 2;210008\r\n" + boaSorte
                   + "1 triplo, 4 duplos | R$ 12,50 a cota | 7 cotas à venda | bolão 1;210008\r\n";
    r[detalhes] = detalhesDaCasa("1: 1");
    p.push_back({"importar os bolões",
                 {"importar", "--banco", "{F}", "{A}"},
                 cabecalhoBoloes
                     + "210008;A1;12,50;20;7;1;X;2;1X;12;X2;1X2;1;1;2;X;1;1X;2\n"
                       "210008;A2;5;10;0;1;1;1;1;1;1;1;1;1;1;1;1;1;1\n"
                       "210063;P1;35;10;10;1X2;1X2;1;X;2;1;1X;12;1;2;X2;1;1;1\n"
                       "210101;C1;8;4;1;2;2;2;2;2;2;2;2;2;2;2;2;2;2\n",
                 "4 bolões importados, 0 linhas rejeitadas",
                 r});

    // The file names just 210008, so the bolões of the other two lotteries stay. A3 is new and
    // takes number 5; A1 keeps number 1 and goes from 7 quotas to 6; A2 is not in the file and is
    // withdrawn, its number 2 not being used again.
    r[pesquisa] = boaSorte + "0 triplos, 1 duplo | R$ 3,00 a cota | 10 cotas à venda | bolão 5;210008\r\n" + casaDaSorte
                  + "0 triplos, 0 duplos | R$ 8,00 a cota | 1 cota à venda | bolão 4;210101\r\n" + boaSorte
                  + "1 triplo, 4 duplos | R$ 12,50 a cota | 6 cotas à venda | bolão 1;210008\r\n" + peQuente
                  + "2 triplos, 3 duplos | R$ 35,00 a cota | 10 cotas à venda | bolão 3;210063\r\n";
    r[lotericas] = casaDaSorte + "0 triplos, 0 duplos | R$ 8,00 a cota | 1 cota à venda | bolão 4;210101\r\n" + boaSorte
                   + "0 triplos, 1 duplo | R$ 3,00 a cota | 10 cotas à venda | bolão 5;210008\r\n" + boaSorte
                   + "1 triplo, 4 duplos | R$ 12,50 a cota | 6 cotas à venda | bolão 1;210008\r\n";
    p.push_back({"a lista inteira de uma lotérica",
                 {"importar", "--banco", "{F}", "--substituir", "{A}"},
                 cabecalhoBoloes
                     + "210008;A3;3;10;10;1X;1;1;1;1;1;1;1;1;1;1;1;1;1\n"
                       "210008;A1;12,50;20;6;1;X;2;1X;12;X2;1X2;1;1;2;X;1;1X;2\n",
                 "concurso 1, 1 lotérica: 1 bolão novo, 1 substituído, 0 já estavam no banco, 1 retirado",
                 r});

    // The rows come out of order and mix decimal comma and point. 33,3, 33,3 and 33.4 must be
    // served as 33, 33 and 34, whole numbers that still add up to 100.
    r[concurso] = blocos("1 ", {{1, {60, 20, 20}}, {14, {33, 33, 34}}});
    p.push_back({"os percentuais da semana",
                 {"concurso", "percentuais", "--banco", "{F}", "{A}"},
                 "ordem;pct1;pctx;pct2\n14;33,3;33,3;33.4\n1;60;20;20\n",
                 "percentuais do concurso 1 atualizados em 2 jogos",
                 r});

    // r is left as it was: results of the current contest must not show in any of the six answers
    // until the next contest is opened.
    p.push_back({"os resultados do concurso 1, ainda o atual",
                 {"concurso", "resultado", "--banco", "{F}", "1", "1X21X21X21X21X"},
                 "",
                 "resultados do concurso 1 gravados: 1X21X21X21X21X; é o concurso atual: conta nos rankings quando o "
                 "próximo for aberto",
                 r});

    // Without P1 the general search loses its fourth line. The search for "sorte" needs no change,
    // as it never listed Pé Quente.
    r[pesquisa] = boaSorte + "0 triplos, 1 duplo | R$ 3,00 a cota | 10 cotas à venda | bolão 5;210008\r\n" + casaDaSorte
                  + "0 triplos, 0 duplos | R$ 8,00 a cota | 1 cota à venda | bolão 4;210101\r\n" + boaSorte
                  + "1 triplo, 4 duplos | R$ 12,50 a cota | 6 cotas à venda | bolão 1;210008\r\n";
    p.push_back({"um bolão retirado",
                 {"boloes", "retirar", "--banco", "{F}", "210063", "P1"},
                 "",
                 "o bolão \"P1\" da lotérica \"210063\" foi retirado do concurso 1",
                 r});

    // Contest 1 played: A1 right on 4 singles and 4 more rows, A3 on 4 and 5,
    // C1 on 4 and 4; invested 12,50 x 14, 3,00 x 0 and 8,00 x 3.
    r = {blocos("2 "),
         "sem resultados",
         "sem resultados",
         detalhesDaCasa("2: 0"),
         "1º Lotérica Boa Sorte - São Paulo/SP (210008)\r\n    Secos certos: 8 em 2 bolões\r\n"
         "    Investido: R$ 175,00\r\n2º Casa da Sorte - Porto Alegre/RS (210101)\r\n"
         "    Secos certos: 4 em 1 bolão\r\n    Investido: R$ 24,00\r\n",
         "1º Lotérica Boa Sorte - São Paulo/SP (210008)\r\n    Pontos: 13 em 2 bolões\r\n"
         "    Investido: R$ 175,00\r\n2º Casa da Sorte - Porto Alegre/RS (210101)\r\n"
         "    Pontos: 4 em 1 bolão\r\n    Investido: R$ 24,00\r\n"};
    // The three bolões that go to the rankings are A1, A3 and C1; A2 and P1 were withdrawn before.
    // The invested value counts quotas sold: A1 has 20 less 6, so 14 x 12,50 = 175,00.
    p.push_back({"abrir o concurso 2",
                 {"concurso", "abrir", "--banco", "{F}", "2", "{A}"},
                 teste::jogosCsv("2 "),
                 "concurso 2 aberto com 14 jogos; o 1 passou a jogado, com 3 bolões para os rankings",
                 r});

    // Numbering goes on from contest 1, so B1 is 6 and C2 is 7. Both lotteries match "sorte", and
    // order by price and order by name agree here, so the two searches give the same text.
    r[pesquisa] = casaDaSorte + "3 triplos, 0 duplos | R$ 6,00 a cota | 5 cotas à venda | bolão 7;210101\r\n" + boaSorte
                  + "0 triplos, 0 duplos | R$ 10,00 a cota | 5 cotas à venda | bolão 6;210008\r\n";
    r[lotericas] = r[pesquisa];
    r[detalhes] = detalhesDaCasa("2: 1");
    p.push_back({"os bolões do concurso 2",
                 {"importar", "--banco", "{F}", "{A}"},
                 cabecalhoBoloes
                     + "210008;B1;10;10;5;X;X;X;X;X;X;X;X;X;X;X;X;X;X\n"
                       "210101;C2;6;5;5;1X2;1X2;1X2;1;1;1;1;1;1;1;1;1;1;1\n",
                 "2 bolões importados, 0 linhas rejeitadas",
                 r});

    // Out of the searches and its details; in the rankings as before.
    r[pesquisa] = boaSorte + "0 triplos, 0 duplos | R$ 10,00 a cota | 5 cotas à venda | bolão 6;210008\r\n";
    r[lotericas] = r[pesquisa];
    r[detalhes] = "";
    p.push_back({"uma lotérica removida",
                 {"lotericas", "remover", "--banco", "{F}", "210101", "--com-boloes"},
                 "",
                 "lotérica \"210101\" removida (1 bolão retirado do concurso 2); fica nos rankings com 1 bolão de "
                 "concursos jogados, fora das buscas",
                 r});

    // The first match went to the away side, the last annulled.
    r[porSecos] = "1º Lotérica Boa Sorte - São Paulo/SP (210008)\r\n    Secos certos: 7 em 2 bolões\r\n"
                  "    Investido: R$ 175,00\r\n2º Casa da Sorte - Porto Alegre/RS (210101)\r\n"
                  "    Secos certos: 5 em 1 bolão\r\n    Investido: R$ 24,00\r\n";
    // A1 loses its single on game 1 and falls to 3 singles and 4 other rows; A3 loses its 1X there
    // and keeps 4 singles: 7 secos, 11 points. C1 wins game 1 and has 5 of each. The annulled game
    // 14 counts for nobody, though A1 and C1 both had 2 there.
    r[porPontos] = "1º Lotérica Boa Sorte - São Paulo/SP (210008)\r\n    Pontos: 11 em 2 bolões\r\n"
                   "    Investido: R$ 175,00\r\n2º Casa da Sorte - Porto Alegre/RS (210101)\r\n"
                   "    Pontos: 5 em 1 bolão\r\n    Investido: R$ 24,00\r\n";
    p.push_back({"um resultado corrigido",
                 {"concurso", "resultado", "--banco", "{F}", "1", "2X21X21X21X21-"},
                 "",
                 "resultados do concurso 1 gravados: 2X21X21X21X21- (2 jogos corrigidos)",
                 r});
    return p;
}

// Clients asking the six requests all along, each answer checked against
// the states it may come from: the last one confirmed when it was asked,
// up to the one being made when it came.
class Carga final {
public:
    // Keeps a reference to passos, which must outlive this object. The threads start in the body,
    // after the counters and the lock have been initialised.
    Carga(int porta, const std::vector<Passo>& passos) : porta_(porta), passos_(passos)
    {
        // Each thread starts at a different request and then goes round all six, so the kinds are
        // mixed from the first moment.
        for (int n = 0; n < 6; ++n)
            linhas_.emplace_back([this, n] { perguntar(std::size_t(n)); });
    }
    // A failed ASSERT leaves the test function early; without the join here, destroying a running
    // std::thread would end the whole process.
    ~Carga() { parar(); }

    // Called before the command runs. Set later, a new state served quickly would fall outside the
    // window and count as a failure.
    void fazendo(int passo) { fazendo_ = passo; }
    // Called once all six answers of the step have been seen; from then on an answer from an
    // earlier state is a failure.
    void confirmado(int passo) { confirmado_ = passo; }
    // Can be called twice, as the test and then the destructor do: threads already joined are
    // skipped.
    void parar()
    {
        parar_ = true;
        for (std::thread& t : linhas_)
            if (t.joinable())
                t.join();
    }
    long respondidas() const { return respondidas_; }
    std::string falha()
    {
        const std::lock_guard guarda(trava_);
        return falha_;
    }

private:
    void perguntar(std::size_t n)
    {
        std::optional<teste::Conexao> c;
        for (std::size_t i = n; !parar_; ++i) {
            const std::size_t k = i % pedidos;
            // Read before asking, while fazendo_ is read after the answer came. Asked with step 3
            // confirmed and answered while 4 is being made, the body may be that of 3 or 4 and no
            // other. Reading either at the other end would narrow the window and refuse good
            // answers.
            const int de = confirmado_;
            std::optional<teste::RespostaBruta> r;
            try {
                if (!c)
                    c.emplace(porta_);
                c->enviar(teste::pedidoGet(alvos[k]));
                r = c->receber();
            } catch (const std::exception&) {}
            // A lost connection or a missing answer is neither counted nor held as a failure: the
            // next turn opens a new connection and goes on to the next request.
            if (!r) {
                c.reset();
                continue;
            }
            const int ate = fazendo_;
            bool achou = false;
            for (int s = de; s <= ate && !achou; ++s)
                achou = r->status == 200 && r->corpo == passos_[std::size_t(s)].respostas[k];
            ++respondidas_;
            if (!achou) {
                // Just the first failure is kept, with its window and the start of the body; the
                // threads go on asking.
                const std::lock_guard guarda(trava_);
                if (falha_.empty())
                    falha_ = std::string(nomes[k]) + ", entre os passos " + std::to_string(de) + " e "
                             + std::to_string(ate) + ": " + std::to_string(r->status) + " " + r->corpo.substr(0, 400);
            }
        }
    }

    int porta_;
    const std::vector<Passo>& passos_;
    std::atomic<int> fazendo_ = 0;
    std::atomic<int> confirmado_ = 0;
    std::atomic<bool> parar_ = false;
    std::atomic<long> respondidas_ = 0;
    std::mutex trava_;
    std::string falha_;
    std::vector<std::thread> linhas_;
};

// The six answers, asked afresh.
Respostas respostasDe(int porta)
{
    // One connection, one request after another, so the six agree on a state only if no command is
    // running meanwhile. An absent answer becomes a text that no step expects.
    Respostas r;
    teste::Conexao c(porta);
    for (std::size_t k = 0; k < pedidos; ++k) {
        c.enviar(teste::pedidoGet(alvos[k]));
        const auto resposta = c.receber();
        r[k] = resposta ? resposta->corpo : "(sem resposta)";
    }
    return r;
}

// Empty when all are equal, so callers compare it with "" and a failure prints both texts of the
// first answer that differs.
std::string primeiraDiferenca(const Respostas& vistas, const Respostas& esperadas)
{
    for (std::size_t k = 0; k < pedidos; ++k)
        if (vistas[k] != esperadas[k])
            return std::string(nomes[k]) + ":\n--- servida\n" + vistas[k] + "\n--- esperada\n" + esperadas[k];
    return {};
}

void jogarATemporada(bool wal)
{
    // Writing to a socket the other side has closed would otherwise kill the test process instead
    // of returning an error.
    std::signal(SIGPIPE, SIG_IGN);
    const teste::PastaDeTeste pasta(wal ? "temporada-wal" : "temporada-diario");
    const std::string banco = pasta / "temporada.db";
    const std::string arquivo = pasta / "passo.csv";
    const std::vector<Passo> passos = temporada();
    // Runs one step to its end: puts the file in place, fills in {F} and {A}, and wants exit code
    // 0 and the expected last line. Earlier output lines are allowed.
    const auto rodar = [&](const Passo& p) {
        teste::gravarArquivo(arquivo, p.arquivo);
        std::vector<std::string> args;
        for (const std::string& a : p.argumentos)
            args.push_back(a == "{F}" ? banco : a == "{A}" ? arquivo : a);
        teste::Processo comando(teste::Processo::Opcoes{.argumentos = args});
        EXPECT_EQ(comando.esperarFim(60s), std::optional<int>(0)) << p.nome << ": " << comando.erros();
        EXPECT_TRUE(comando.saida().ends_with(p.linha + "\n")) << p.nome << ": " << comando.saida();
    };

    rodar(passos[0]);
    std::optional<servidor::Banco> aberta;
    if (wal) {
        aberta.emplace(banco, servidor::Banco::Modo::escrita);
        // SQLite records WAL mode in the store itself, so the server and the later commands, which
        // open it on their own, use the log too.
        aberta->executar("PRAGMA journal_mode = WAL");
        // A read opens the log's index, and with it the share that keeps
        // every other connection from taking the log away when it closes.
        aberta->executar("SELECT count(*) FROM concurso");
    }
    // Port 0 lets the system pick a free one; the number is then read back from the process.
    teste::Processo servidor(teste::Processo::Opcoes{.argumentos = {"--banco", banco, "--porta", "0"}});
    const int porta = servidor.porta();
    ASSERT_GT(porta, 0) << servidor.erros();
    ASSERT_EQ(primeiraDiferenca(respostasDe(porta), passos[0].respostas), "");

    // Declared after the server, so on an early return the clients are joined before the server
    // goes. State 0 was checked just above, which is what its counters start from.
    Carga carga(porta, passos);
    double maisLongo = 0;
    for (std::size_t i = 1; i < passos.size(); ++i) {
        const Passo& p = passos[i];
        SCOPED_TRACE(p.nome);
        carga.fazendo(int(i));
        const auto inicio = Relogio::now();
        rodar(p);
        const auto fim = Relogio::now();
        // Waited for, however long the machine takes; the time is only reported.
        Respostas vistas;
        // vistas keeps the last answers read, so when the 30 seconds run out the ASSERT below
        // shows what was still being served.
        while ((vistas = respostasDe(porta)) != p.respostas && Relogio::now() - fim < 30s)
            std::this_thread::sleep_for(20ms);
        ASSERT_EQ(primeiraDiferenca(vistas, p.respostas), "") << "\n" << servidor.erros();
        maisLongo = std::max(maisLongo, std::chrono::duration<double>(Relogio::now() - fim).count());
        carga.confirmado(int(i));
        std::printf("%-45s %4.0f ms o comando, servido em %4.0f ms\n", p.nome,
                    std::chrono::duration<double, std::milli>(fim - inicio).count(),
                    std::chrono::duration<double, std::milli>(Relogio::now() - fim).count());
    }
    // Joined before falha is read, so that no answer is still being checked.
    carga.parar();
    EXPECT_EQ(carga.falha(), "");
    // With no answers at all falha would be empty too, and the test would pass without having
    // checked anything under load.
    EXPECT_GT(carga.respondidas(), 0);
    if (wal) {
        // Every commit stayed in the log: it alone told the server.
        EXPECT_TRUE(std::filesystem::exists(banco + "-wal"));
    }
    std::printf("%s: %zu passos, %ld respostas sob carga, cada passo servido em até %.0f ms\n", wal ? "WAL" : "diário",
                passos.size(), carga.respondidas(), maisLongo * 1000);
    servidor.sinal(SIGTERM);
    EXPECT_EQ(servidor.esperarFim(20s), std::optional<int>(0));
}

TEST(ProcessoTemporada, UmaTemporadaServidaSobCarga)
{
    jogarATemporada(false);
}

TEST(ProcessoTemporadaWal, UmaTemporadaServidaSobCarga)
{
    jogarATemporada(true);
}

}  // namespace
