// The real quinvara-servidor as a process: its memory under requests made to
// swell it, and a log reader who never reads.

#include "tests/common/memoria.h"
#include "tests/server/processo_caso.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>

#include <algorithm>

namespace {

using namespace processo;
using namespace std::chrono_literals;

TEST_F(ProcessoHttp, RangeDevolveARespostaInteiraSemCrescerAMemoria)
{
    auto s = servir();
    const int porta = s->porta();
    ASSERT_GT(porta, 0) << s->erros();
    const std::string alvo = buscaGrande();
    teste::Conexao c(porta);
    c.enviar(teste::pedidoGet(alvo));
    const auto simples = c.receber();
    ASSERT_TRUE(simples.has_value());
    ASSERT_EQ(simples->corpo, esperado(alvo));
    ASSERT_GT(simples->corpo.size(), 50'000u);

    // 2,700 ranges that each ask for the whole answer, in one 8 KB header.
    std::string faixas = "Range: bytes=0-";
    for (int i = 1; i < 2700; ++i)
        faixas += ",0-";
    // The same requests without Range first: what memory does anyway (an
    // allocator that keeps what it freed, a sanitizer's quarantine).
    const long inicio = s->rssEmKb();
    for (int i = 0; i < 4; ++i) {
        c.enviar(teste::pedidoGet(alvo));
        ASSERT_TRUE(c.receber().has_value());
    }
    const long antes = s->rssEmKb();
    for (int i = 0; i < 4; ++i) {
        c.enviar(pedidoComCabecalho(alvo, faixas));
        const auto r = c.receber();
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->cabecalhos.count("content-range"), 0u);
        EXPECT_EQ(r->corpo, simples->corpo);
    }
    const long depois = s->rssEmKb();
    std::printf("Range: resposta de %zu bytes; RSS %ld kB, %ld kB depois de 4 pedidos simples, %ld kB depois de "
                "4 com Range\n",
                simples->corpo.size(), inicio, antes, depois);
    EXPECT_LT((depois - antes) - (antes - inicio), 4 * 1024)
        << inicio << " kB no início, " << antes << " kB sem Range, " << depois << " kB com Range";
}

// Sends up to `total` bytes of header lines after a request line, reading
// whatever comes back meanwhile; what the server answered, and how much it took.
struct Inundacao final {
    std::string resposta;
    std::size_t enviados = 0;
    bool fechada = false;
};

Inundacao inundar(int porta, std::size_t total, bool umaLinhaSo)
{
    Inundacao r;
    teste::Conexao c(porta);
    c.enviar("GET /menupc HTTP/1.1\r\nHost: 127.0.0.1\r\n" + std::string(umaLinhaSo ? "X-Lixo: " : ""));
    std::string bloco;
    if (umaLinhaSo)
        bloco = std::string(64 * 1024, 'z');
    else
        for (int i = 0; bloco.size() < 64 * 1024; ++i)
            bloco += "X-Lixo-" + std::to_string(i) + ": " + std::string(40, 'z') + "\r\n";
    const int fd = c.fd();
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    std::size_t noBloco = 0;
    // A send refused means the server has closed, not that nothing came:
    // the answer and the reset that followed it may both have arrived
    // between the last poll and that send. What came is read to the end.
    bool enviando = true;
    const auto fim = std::chrono::steady_clock::now() + 30s;
    while (!r.fechada && std::chrono::steady_clock::now() < fim) {
        pollfd p{fd, short(POLLIN | (enviando && r.enviados < total ? POLLOUT : 0)), 0};
        if (::poll(&p, 1, 1000) <= 0)
            continue;
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buf[65536];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n > 0)
                r.resposta.append(buf, std::size_t(n));
            else if (n == 0 || errno != EAGAIN)
                r.fechada = true;
        }
        if (!r.fechada && enviando && (p.revents & POLLOUT)) {
            const std::size_t quanto = std::min(bloco.size() - noBloco, total - r.enviados);
            const ssize_t n = ::send(fd, bloco.data() + noBloco, quanto, MSG_NOSIGNAL);
            if (n > 0) {
                r.enviados += std::size_t(n);
                noBloco = (noBloco + std::size_t(n)) % bloco.size();
            } else if (errno != EAGAIN) {
                enviando = false;
            }
        }
    }
    return r;
}

TEST_F(ProcessoHttp, CemMegabytesDeCabecalhosSaoRecusados)
{
    auto s = servir();
    const int porta = s->porta();
    ASSERT_GT(porta, 0) << s->erros();
    {
        teste::Conexao c(porta);
        c.enviar(teste::pedidoGet(concurso));
        ASSERT_TRUE(c.receber().has_value());
    }
    const long antes = s->rssEmKb();
    for (const bool umaLinhaSo : {false, true}) {
        SCOPED_TRACE(umaLinhaSo ? "uma linha de 100 MB" : "100 MB de linhas curtas");
        const Inundacao r = inundar(porta, 100u << 20, umaLinhaSo);
        EXPECT_TRUE(r.fechada) << "a conexão seguiu aberta";
        EXPECT_TRUE(r.resposta.starts_with("HTTP/1.1 431 ")) << r.resposta.substr(0, 200);
        EXPECT_LT(r.enviados, std::size_t(100u << 20)) << "o servidor leu tudo";
        std::printf("cabeçalhos: %zu bytes aceitos antes da recusa\n", r.enviados);
    }
    const long depois = s->rssEmKb();
    std::printf("cabeçalhos: RSS %ld kB antes, %ld kB depois\n", antes, depois);
    // Under AddressSanitizer the heads the server read and let go stay in its
    // quarantine, with their red zones: still far below the 100 MB a server
    // that kept what it was sent would hold.
    const long margemKb = quarentenaAsan > 0 ? 16 * 1024 : 4 * 1024;
    EXPECT_LT(depois - antes, margemKb) << antes << " kB antes, " << depois << " kB depois";
    teste::Conexao c(porta);
    c.enviar(teste::pedidoGet(concurso));
    const auto r = c.receber();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->corpo, esperado(concurso));
}

TEST_F(ProcessoHttp, RegistroMostraOAlvoInteiroComOsBytesEscapados)
{
    auto s = servir();
    const int porta = s->porta();
    ASSERT_GT(porta, 0) << s->erros();
    struct Caso final {
        std::string pedido, linha;  // the request, and its line in the log
    };
    const Caso casos[] = {
        {std::string("GET /menupc&a=\0b\x1B HTTP/1.1\r\nHost: a\r\n\r\n", 39), "400 GET /menupc&a=\\x00b\\x1B\n"},
        {"GET /menupc&dobrado HTTP/1.1\r\nHost: a\r\nX: a\r\n b\r\n\r\n", "400 GET /menupc&dobrado\n"},
        {"GET http://127.0.0.1/menupc&absoluto HTTP/1.1\r\nHost: a\r\n\r\n",
         "200 GET http://127.0.0.1/menupc&absoluto\n"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.linha);
        teste::Conexao c(porta);
        c.enviar(caso.pedido);
        ASSERT_TRUE(c.receber().has_value());
        EXPECT_TRUE(s->lerSaidaAte(caso.linha, 5s)) << s->saida();
    }
}

TEST_F(ProcessoSaida, SaidaQueNinguemLeNaoParaOServidor)
{
    teste::Processo s(
        teste::Processo::Opcoes{.argumentos = {"--banco", banco_, "--porta", "0"}, .saidaSemLeitor = true});
    const int porta = s.porta();
    ASSERT_GT(porta, 0) << s.erros();
    // From here on nobody reads the server's standard output.
    const std::string alvos[] = {concurso, ranking, detalhesDe("210008")};
    teste::Conexao c(porta);
    for (int i = 0; i < 10'000; ++i) {
        const std::string& alvo = alvos[i % 3];
        ASSERT_TRUE(c.enviar(teste::pedidoGet(alvo))) << "pedido " << i;
        const auto r = c.receber();
        ASSERT_TRUE(r.has_value()) << "pedido " << i;
        ASSERT_EQ(r->corpo, esperado(alvo)) << "pedido " << i;
    }
    // The reader comes back. The first request logged again is preceded by a
    // line that counts the lines dropped in the gap.
    std::string marca;
    for (int k = 0; k < 200; ++k) {
        marca = "/menupc&marca=" + std::to_string(k);
        c.enviar(teste::pedidoGet(marca));
        ASSERT_TRUE(c.receber().has_value());
        if (s.lerSaidaAte("200 GET " + marca + "\n", 100ms))
            break;
    }
    ASSERT_NE(s.saida().find("200 GET " + marca + "\n"), std::string::npos) << "o registro não voltou";
    const std::string saida = s.saida();
    const std::string inicioAviso = "\nregistro: ";
    const std::string fimAviso = " linhas descartadas (a saída não dava vazão)\n200 GET ";
    const auto onde = saida.find(inicioAviso), fim = saida.find(fimAviso);
    ASSERT_TRUE(onde != std::string::npos && fim != std::string::npos && onde < fim)
        << saida.substr(saida.size() > 500 ? saida.size() - 500 : 0);
    const std::string quantas = saida.substr(onde + inicioAviso.size(), fim - onde - inicioAviso.size());
    ASSERT_EQ(quantas.find_first_not_of("0123456789"), std::string::npos) << quantas;
    std::printf("saída sem leitor: 10000 pedidos respondidos, %s linhas do registro descartadas\n", quantas.c_str());
    EXPECT_GT(std::stol(quantas), 0);
    s.sinal(SIGTERM);
    EXPECT_EQ(s.esperarFim(20s), std::optional<int>(0)) << s.erros();
    EXPECT_NE(s.erros().find("linhas descartadas ao todo"), std::string::npos) << s.erros();
}

}  // namespace

namespace {

// A socket that asks for every pool once and then takes nothing of the
// answer, with a small window and small segments, so that the kernel's
// buffers take little of it: the rest stays with the server.
int leitorParado(int porta, const std::string& origem, const std::string& pedido)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int janela = 4096, segmento = 536;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &janela, sizeof janela);
    ::setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &segmento, sizeof segmento);
    sockaddr_in daqui{}, ali{};
    daqui.sin_family = ali.sin_family = AF_INET;
    ::inet_pton(AF_INET, origem.c_str(), &daqui.sin_addr);
    ali.sin_port = htons(std::uint16_t(porta));
    ali.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&daqui), sizeof daqui) != 0
        || ::connect(fd, reinterpret_cast<sockaddr*>(&ali), sizeof ali) != 0
        || ::send(fd, pedido.data(), pedido.size(), MSG_NOSIGNAL) != ssize_t(pedido.size())) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

TEST_F(ProcessoHttp, LeitoresParadosNaoPassamDoTetoEAMemoriaVoltaQuandoSaem)
{
    const long arquivos = servidor::elevarLimiteDeArquivos();
    constexpr int leitores = 2600;  // some 330 MB of answers held, were there no cap of 256 MiB
    if (arquivos > 0 && arquivos < leitores + 512)
        GTEST_SKIP() << "só " << arquivos << " descritores";
    auto s = servir();
    const int porta = s->porta();
    ASSERT_GT(porta, 0) << s->erros();
    const std::string alvo = buscaGrande();
    {
        // Once an answer of that size has been built, the server reserves its size before each.
        teste::Conexao c(porta);
        c.enviar(teste::pedidoGet(alvo));
        ASSERT_TRUE(c.receber().has_value());
    }
    const long inicio = s->rssEmKb();
    std::vector<int> lentos;
    long pico = inicio;
    for (int i = 0; i < leitores; ++i) {
        const int fd = leitorParado(porta, "127.0.16." + std::to_string(1 + i / 250), teste::pedidoGet(alvo));
        ASSERT_GE(fd, 0) << "leitor nº " << i;
        lentos.push_back(fd);
        if (i % 50 == 0)
            pico = std::max(pico, s->rssEmKb());
    }
    // Every reader answered (some of its answer waits in its window) or closed to make room.
    const auto atendido = [](int fd) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    };
    ASSERT_TRUE(teste::esperarQue(
        [&] {
            pico = std::max(pico, s->rssEmKb());
            return std::all_of(lentos.begin(), lentos.end(), atendido);
        },
        60s))
        << "nem todos os leitores foram atendidos";
    pico = std::max(pico, s->rssEmKb());
    const auto fechados = std::count_if(lentos.begin(), lentos.end(), teste::encerradaPeloServidor);
    std::printf("%d leitores parados: %ld fechados para dar lugar; RSS %ld kB no início, pico %ld kB\n", leitores,
                long(fechados), inicio, pico);
    EXPECT_GT(fechados, 0) << "o teto não foi alcançado: o teste não mostra nada";
    if (quarentenaAsan == 0) {
        EXPECT_LT(pico - inicio, (256 + 64) * 1024) << "a memória passou do teto";
    }

    for (const int fd : lentos)
        ::close(fd);
    // What the readers held goes back to the system once they are gone.
    if (quarentenaAsan == 0) {
        long agora = 0;
        EXPECT_TRUE(teste::esperarQue([&] { return (agora = s->rssEmKb()) - inicio < 64 * 1024; }, 30s))
            << agora << " kB, de " << inicio << " kB no início";
        std::printf("leitores fora: RSS %ld kB\n", agora);
    }
    teste::Conexao c(porta);
    c.enviar(teste::pedidoGet(concurso));
    const auto r = c.receber();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->corpo, esperado(concurso));
}

}  // namespace
