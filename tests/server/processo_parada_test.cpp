// The real quinvara-servidor as a process: stopping with requests in flight,
// a socket handed over by systemd, and reloading a store changed under it.

#include "server/linha_comando.h"
#include "tests/server/apoio_banco.h"
#include "tests/server/processo_caso.h"

#include <set>

namespace {

using namespace processo;
using namespace std::chrono_literals;

// A connection that asks and then reads nothing for a while.
std::unique_ptr<teste::Conexao> leitorLento(int porta, const std::string& pedido)
{
    auto c = std::make_unique<teste::Conexao>(porta);
    const int pouco = 4096;
    ::setsockopt(c->fd(), SOL_SOCKET, SO_RCVBUF, &pouco, sizeof pouco);
    c->enviar(pedido);
    return c;
}

TEST_F(ProcessoParada, SigtermTerminaOsPedidosEmCursoESaiComZero)
{
    auto s = servir();
    const int porta = s->porta();
    ASSERT_GT(porta, 0) << s->erros();
    // Heads half sent, and a big answer that its client is slow to take.
    const std::string alvos[] = {concurso, ranking, detalhesDe("210063")};
    std::vector<std::unique_ptr<teste::Conexao>> aMeio;
    for (const std::string& alvo : alvos) {
        aMeio.push_back(std::make_unique<teste::Conexao>(porta));
        aMeio.back()->enviar("GET " + alvo + " HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }
    const std::string grande = buscaGrande();
    auto lento = leitorLento(porta, teste::pedidoGet(grande));
    for (const auto& c : aMeio)
        ASSERT_TRUE(teste::esperarLida(c->fd(), 10s)) << "o servidor não leu a cabeça pela metade";
    ASSERT_TRUE(teste::esperarLida(lento->fd(), 10s)) << "o servidor não leu o pedido do leitor lento";

    s->sinal(SIGTERM);
    ASSERT_TRUE(s->esperarErros("SIGTERM: parando", 10s)) << s->erros();
    // Nobody new gets in.
    auto novo = std::async(std::launch::async, [porta] {
        try {
            teste::Conexao c(porta);
            c.enviar(teste::pedidoGet(concurso));
            return c.receber().has_value();
        } catch (const std::exception&) {
            return false;
        }
    });
    std::this_thread::sleep_for(200ms);
    for (std::size_t i = 0; i < aMeio.size(); ++i) {
        aMeio[i]->enviar("\r\n");
        const auto r = aMeio[i]->receber();
        ASSERT_TRUE(r.has_value()) << alvos[i];
        EXPECT_EQ(r->corpo, esperado(alvos[i]));
        EXPECT_EQ(r->cabecalhos.count("connection") ? r->cabecalhos.at("connection") : "", "close");
    }
    const auto r = lento->receber();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->corpo, esperado(grande));
    EXPECT_EQ(s->esperarFim(20s), std::optional<int>(0)) << s->erros();
    EXPECT_FALSE(novo.get()) << "uma conexão nova foi atendida depois do SIGTERM";
    EXPECT_NE(s->erros().find("parado"), std::string::npos) << s->erros();
}

TEST_F(ProcessoParada, PedidoQueNaoTerminaNaoSeguraAParada)
{
    auto s = servir();
    const int porta = s->porta();
    ASSERT_GT(porta, 0) << s->erros();
    teste::Conexao preso(porta);
    preso.enviar("GET " + concurso + " HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    std::this_thread::sleep_for(100ms);
    s->sinal(SIGINT);
    // Within the stop's bound of a few seconds, not the head's deadline.
    EXPECT_EQ(s->esperarFim(30s), std::optional<int>(0)) << s->erros();
    EXPECT_NE(s->erros().find("SIGINT: parando"), std::string::npos) << s->erros();
}

TEST_F(ProcessoSystemd, ServeNoSocketPassadoEGeraODemoNaPrimeiraVez)
{
    auto escuta = servidor::abrirEscuta("127.0.0.1", 0);
    ASSERT_TRUE(std::holds_alternative<servidor::Escuta>(escuta));
    const servidor::Escuta e = std::get<servidor::Escuta>(escuta);
    // As the service's ExecStart: a store that is not there yet, in its state directory.
    const std::string estado = (pasta_ / "estado" / "quinvara.db").string();
    fs::create_directories(pasta_ / "estado");
    {
        teste::Processo s(
            teste::Processo::Opcoes{.argumentos = {"--banco", estado, "--demo-se-faltar"}, .socketDoSystemd = e.fd});
        ::close(e.fd);
        ASSERT_TRUE(s.esperarSaida("(socket do systemd)", 30s)) << s.saida() << s.erros();
        EXPECT_NE(s.saida().find("escutando em http://127.0.0.1:" + std::to_string(e.porta)), std::string::npos)
            << s.saida();
        EXPECT_NE(s.saida().find("conjunto de demonstração gravado em " + estado), std::string::npos) << s.saida();
        teste::Conexao c(e.porta);
        c.enviar(teste::pedidoGet(concurso));
        const auto r = c.receber();
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->corpo, esperado(concurso));  // the same demo as the test's
        s.sinal(SIGTERM);
        EXPECT_EQ(s.esperarFim(20s), std::optional<int>(0)) << s.erros();
    }
    EXPECT_TRUE(fs::exists(estado));
    // The second start keeps the store it finds.
    const auto antes = fs::last_write_time(estado);
    auto de_novo = servidor::abrirEscuta("127.0.0.1", 0);
    teste::Processo s(teste::Processo::Opcoes{.argumentos = {"--banco", estado, "--demo-se-faltar"},
                                              .socketDoSystemd = std::get<servidor::Escuta>(de_novo).fd});
    ::close(std::get<servidor::Escuta>(de_novo).fd);
    ASSERT_TRUE(s.esperarSaida("(socket do systemd)", 30s)) << s.erros();
    EXPECT_EQ(s.saida().find("gravado"), std::string::npos) << s.saida();
    EXPECT_EQ(fs::last_write_time(estado), antes);
}

TEST_F(ProcessoSystemd, DescritorQueNaoEscutaERecusado)
{
    const int naoEscuta = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    teste::Processo s(teste::Processo::Opcoes{.socketDoSystemd = naoEscuta});
    ::close(naoEscuta);
    EXPECT_EQ(s.esperarFim(30s), std::optional<int>(1));
    EXPECT_NE(s.erros().find("não é um socket TCP que escuta"), std::string::npos) << s.erros();
}

TEST_F(ProcessoSystemd, PortaBaixaSemPrivilegioDizOQueFunciona)
{
    std::ifstream limite("/proc/sys/net/ipv4/ip_unprivileged_port_start");
    int primeiraLivre = 1024;
    limite >> primeiraLivre;
    if (primeiraLivre <= 455)
        GTEST_SKIP() << "aqui qualquer usuário pode abrir a porta 455 (ip_unprivileged_port_start = " << primeiraLivre
                     << ")";
    teste::Processo::Opcoes o{.argumentos = {"--porta", "455"}};
    if (::geteuid() == 0)
        o.usuario = 65534;  // nobody
    teste::Processo s(o);
    const auto fim = s.esperarFim(30s);
    ASSERT_TRUE(fim.has_value());
    if (*fim == 126 || *fim == 127)
        GTEST_SKIP() << "não foi possível rodar o servidor como outro usuário (" << *fim << ")";
    EXPECT_EQ(*fim, 1);
    const std::string e = s.erros();
    EXPECT_NE(e.find("não foi possível escutar em 127.0.0.1:455: permissão negada"), std::string::npos) << e;
    EXPECT_NE(e.find("systemctl enable --now quinvara-servidor.socket"), std::string::npos) << e;
    EXPECT_NE(e.find("rodar como root"), std::string::npos) << e;
    EXPECT_NE(e.find("setcap cap_net_bind_service=+ep "), std::string::npos) << e;
    EXPECT_EQ(e.find("--porta"), std::string::npos) << "sugere outra porta: " << e;
}

// "Bolões no concurso N: K" of a shop's details.
int boloesDaLoterica(const std::string& detalhes)
{
    const auto linha = detalhes.find("Bolões no concurso ");
    const auto doisPontos = detalhes.find(": ", linha);
    return linha == std::string::npos || doisPontos == std::string::npos ? -1
                                                                         : std::atoi(detalhes.c_str() + doisPontos + 2);
}

TEST_F(ProcessoRecarga, ImportarComOServidorNoArMostraOsBoloesNovos)
{
    const std::string banco = (pasta_ / "importar.db").string();
    fs::copy_file(banco_, banco, fs::copy_options::overwrite_existing);
    teste::Processo s(teste::Processo::Opcoes{.argumentos = {"--banco", banco, "--porta", "0"}});
    const int porta = s.porta();
    ASSERT_GT(porta, 0) << s.erros();
    const std::string alvo = detalhesDe("210008");
    const auto perguntar = [&] {
        teste::Conexao c(porta);
        c.enviar(teste::pedidoGet(alvo));
        const auto r = c.receber();
        return r ? boloesDaLoterica(r->corpo) : -1;
    };
    const int antes = perguntar();
    ASSERT_GT(antes, 0);

    teste::Processo importar(teste::Processo::Opcoes{
        .argumentos = {"importar", "--banco", banco, std::string(QUINVARA_FONTES) + "/data/boloes-exemplo.csv"}});
    ASSERT_EQ(importar.esperarFim(60s), std::optional<int>(0)) << importar.erros();
    // No restart, no signal: the server sees the commit on its own.
    int agora = antes;
    const auto fim = std::chrono::steady_clock::now() + 20s;
    while (agora == antes && std::chrono::steady_clock::now() < fim) {
        std::this_thread::sleep_for(50ms);
        agora = perguntar();
    }
    EXPECT_EQ(agora, antes + 1);
    EXPECT_TRUE(s.esperarErros("recarregado: concurso 1150: 20.002 bolões de 300 lotéricas", 10s)) << s.erros();
    EXPECT_NE(s.erros().find("(o arquivo mudou)"), std::string::npos) << s.erros();
}

std::size_t vezes(const std::string& texto, const std::string& trecho)
{
    std::size_t n = 0;
    for (std::size_t p = 0; (p = texto.find(trecho, p)) != std::string::npos; p += trecho.size())
        ++n;
    return n;
}

TEST_F(ProcessoRecarga, SighupReleOBancoSemPararDeAtender)
{
    auto s = servir();
    const int porta = s->porta();
    ASSERT_GT(porta, 0) << s->erros();
    teste::Conexao c(porta);
    const std::string carregado = "recarregado: concurso 1150: 20.000 bolões de 300 lotéricas\n";
    for (std::size_t vez = 1; vez <= 3; ++vez) {
        s->sinal(SIGHUP);
        // Served all along, the load running beside.
        for (int i = 0; i < 50; ++i) {
            c.enviar(teste::pedidoGet(concurso));
            const auto r = c.receber();
            ASSERT_TRUE(r.has_value());
            ASSERT_EQ(r->corpo, esperado(concurso));
        }
        for (const auto fim = std::chrono::steady_clock::now() + 20s;
             vezes(s->erros(), carregado) < vez && std::chrono::steady_clock::now() < fim;)
            std::this_thread::sleep_for(20ms);
    }
    // Three signals, three loads, each said with its cause.
    EXPECT_EQ(vezes(s->erros(), "recarregando " + banco_ + " (SIGHUP)\n" + carregado), 3u) << s->erros();
    s->sinal(SIGTERM);
    EXPECT_EQ(s->esperarFim(20s), std::optional<int>(0)) << s->erros();

    // Without a store there is nothing to read again, and it says so.
    teste::Processo semBanco(teste::Processo::Opcoes{.argumentos = {"--porta", "0"}});
    ASSERT_GT(semBanco.porta(), 0) << semBanco.erros();
    semBanco.sinal(SIGHUP);
    EXPECT_TRUE(semBanco.esperarErros("SIGHUP: sem --banco, nada a recarregar", 10s)) << semBanco.erros();
    semBanco.sinal(SIGTERM);
    EXPECT_EQ(semBanco.esperarFim(20s), std::optional<int>(0));
}

// The exit codes that the man page lists under SAÍDA.
std::set<int> codigosDoManual()
{
    std::ifstream man(QUINVARA_FONTES "/docs/man/quinvara-servidor.8.in");
    std::set<int> codigos;
    bool naSecao = false, depoisDeTp = false;
    for (std::string linha; std::getline(man, linha);) {
        if (linha.starts_with(".SH "))
            naSecao = linha == ".SH SAÍDA";
        else if (naSecao && depoisDeTp && linha.starts_with(".B "))
            codigos.insert(std::stoi(linha.substr(3)));
        depoisDeTp = linha == ".TP";
    }
    return codigos;
}

class ProcessoCodigoDeSaida : public Processo {};

// Each situation that the man page names for an exit code, with the shipped
// binary; and no code listed there goes untried.
TEST_F(ProcessoCodigoDeSaida, CadaCodigoDoManual)
{
    const teste::PastaDeTeste pasta("codigos");
    const std::string boa = pasta / "boa.db", recusa = pasta / "recusa.db", travada = pasta / "travada.db";
    for (const std::string& copia : {boa, recusa, travada})
        fs::copy_file(banco_, copia);
    const std::string csvBom = pasta / "bom.csv", csvRuim = pasta / "ruim.csv";
    teste::gravarArquivo(csvBom, teste::csvDeBoloes(banco_, 2, 9000));
    // Two good lines, then one of a shop that does not exist: line 4.
    teste::gravarArquivo(csvRuim, teste::csvDeBoloes(banco_, 2, 9100)
                                      + "999999;T1;5,50;20;1;1X2;X;2;12;1X;X2;1;1;1;1;1;1;1;1\n");
    const std::string danificado = pasta / "danificado.db";
    teste::gravarArquivo(danificado, "isto não é SQLite" + std::string(8192, 'x'));
    auto ocupada = servidor::abrirEscuta("127.0.0.1", 0);
    ASSERT_TRUE(std::holds_alternative<servidor::Escuta>(ocupada));
    const servidor::Escuta escuta = std::get<servidor::Escuta>(ocupada);
    const std::string portaOcupada = std::to_string(escuta.porta);

    struct Caso {
        const char* nome;
        std::vector<std::string> argumentos;
        int sinal;  // sent once it listens; 0: it ends by itself
        int codigo;
        std::string erros;    // what standard error holds
        bool travar = false;  // another connection holds the store's lock meanwhile
    };
    const std::string uso = servidor::textoDeAjuda();
    const Caso casos[] = {
        {"--version", {"--version"}, 0, 0, ""},
        {"--help", {"--help"}, 0, 0, ""},
        {"gerar-demo", {"gerar-demo", "--banco", pasta / "novo.db"}, 0, 0, ""},
        {"importar sem linha recusada", {"importar", "--banco", boa, csvBom}, 0, 0, ""},
        {"servindo, parado por SIGTERM", {"--banco", banco_, "--porta", "0"}, SIGTERM, 0, "SIGTERM: parando"},
        {"servindo, parado por SIGINT", {"--banco", banco_, "--porta", "0"}, SIGINT, 0, "SIGINT: parando"},
        {"não pôde escutar",
         {"--banco", banco_, "--porta", portaOcupada},
         0,
         1,
         "não foi possível escutar em 127.0.0.1:" + portaOcupada},
        {"banco danificado", {"--banco", danificado, "--porta", "0"}, 0, 1, "erro: " + danificado + " está danificado"},
        {"banco travado", {"importar", "--banco", travada, csvBom}, 0, 1, " continua em uso por outro processo", true},
        {"importação com uma linha recusada", {"importar", "--banco", recusa, csvRuim}, 0, 1, csvRuim + ":4: "},
        {"porta fora do intervalo", {"--porta", "65536"}, 0, 2, uso},
        {"opção desconhecida", {"--verbose"}, 0, 2, uso},
        {"importar sem o arquivo", {"importar", "--banco", boa}, 0, 2, uso},
    };
    std::set<int> tentados;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        std::optional<servidor::Banco> trava;
        if (c.travar) {
            trava.emplace(c.argumentos[2], servidor::Banco::Modo::escrita);
            trava->executar("BEGIN EXCLUSIVE");
        }
        teste::Processo s(teste::Processo::Opcoes{.argumentos = c.argumentos});
        if (c.sinal != 0) {
            ASSERT_GT(s.porta(), 0) << s.erros();
            s.sinal(c.sinal);
        }
        const auto fim = s.esperarFim(60s);
        trava.reset();
        ASSERT_TRUE(fim.has_value()) << "still running";
        EXPECT_EQ(*fim, c.codigo) << s.erros();
        EXPECT_NE(s.erros().find(c.erros), std::string::npos) << s.erros();
        if (c.codigo == 2) {
            EXPECT_TRUE(s.erros().ends_with(uso)) << "the usage does not end standard error: " << s.erros();
            EXPECT_EQ(s.saida(), "");
        }
        tentados.insert(c.codigo);
    }
    ::close(escuta.fd);
    const std::set<int> listados = codigosDoManual();
    EXPECT_FALSE(listados.empty()) << "no SAÍDA section read from the man page";
    EXPECT_EQ(tentados, listados);
}

}  // namespace
