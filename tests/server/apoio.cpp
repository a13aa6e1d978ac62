/*
 * Builds the stores, servers and raw socket clients that the server tests share. BancoDeTeste
 * fills an in-memory database, and the Acervo loaded from it goes into ServidorDeTeste, which runs
 * an HTTP server on a loopback port. Conexao talks to that port in bytes: what lerMais receives
 * gathers in lidos_, and receber cuts one answer at a time off its front. The free functions after
 * it look at a socket from outside, through poll or the kernel's socket table, without consuming
 * bytes. Broken set-ups and malformed answers are thrown as exceptions, while an end of connection
 * is mostly a return value.
 */
#include "tests/server/apoio.h"

#include "server/acervo/carregar_acervo.h"
#include "server/demo/demo.h"
#include "server/http/escuta.h"
#include "server/acervo/esquema.h"
#include "server/busca/mascara.h"

#include <arpa/inet.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace teste {

int conectarSemEsperar(int porta, const std::string& origem)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in daqui{}, ali{};
    daqui.sin_family = ali.sin_family = AF_INET;
    ::inet_pton(AF_INET, origem.c_str(), &daqui.sin_addr);
    ali.sin_port = htons(std::uint16_t(porta));
    ali.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // EINPROGRESS counts as success: on a non-blocking socket the handshake goes on after the
    // return, so the descriptor handed back may not be connected yet. A failure of any other kind
    // closes the socket before giving -1, so nothing leaks.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&daqui), sizeof daqui) != 0
        || (::connect(fd, reinterpret_cast<sockaddr*>(&ali), sizeof ali) != 0 && errno != EINPROGRESS)) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

using namespace servidor;

// Rows count from 0 and must stay below jogosPorConcurso; a row given twice keeps its last text.
// The separator is the four letters CRLF, not the control characters, so {0, "1,X,"} begins
// "1,X,CRLFCRLF".
std::string mat(std::initializer_list<std::pair<int, std::string_view>> linhas)
{
    std::array<std::string, jogosPorConcurso> grupos;
    for (const auto& [j, codigos] : linhas)
        grupos[std::size_t(j)] = codigos;
    std::string t;
    for (const std::string& g : grupos)
        t += g + "CRLF";
    return t;
}

Mascara colunas(std::initializer_list<std::pair<int, std::string_view>> linhas)
{
    Mascara m = 0;
    for (int j = 0; j < jogosPorConcurso; ++j)
        m |= noJogo(coluna1, j);
    for (const auto& [j, texto] : linhas) {
        const auto c = lerColunas(texto);
        if (!c)
            throw std::invalid_argument("colunas: " + std::string(texto));
        // The row is cleared before the new columns go in; with a plain OR, the column 1 set by
        // default above would stay in every row the test names.
        m = (m & ~noJogo(todasColunas, j)) | noJogo(*c, j);
    }
    return m;
}

BancoDeTeste::BancoDeTeste() : banco_(":memory:", Banco::Modo::criar)
{
    criarEsquema(banco_);
    banco_.preparar("INSERT INTO concurso (numero, atual) VALUES (?1, 1)").ligar(1, concursoAtual).executar();
    Instrucao jogo = banco_.preparar(
        "INSERT INTO jogo (concurso, ordem, time1, time2, pct1, pctx, pct2) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    // Orders run from 1 here, while masks and pick texts count matches from 0. The three
    // percentages add up to 1000 in each row: for match 1 they are 401, 300 and 299.
    for (int j = 1; j <= jogosPorConcurso; ++j)
        jogo.ligar(1, concursoAtual)
            .ligar(2, j)
            .ligar(3, "Casa " + std::to_string(j))
            .ligar(4, "Fora " + std::to_string(j))
            .ligar(5, 400 + j)
            .ligar(6, 300)
            .ligar(7, 300 - j)
            .executar();
}

void BancoDeTeste::loterica(const std::string& codigo, const std::string& nome, const std::string& cidade,
                            const std::string& uf)
{
    banco_
        .preparar("INSERT INTO loterica (codigo, nome, endereco, cidade, uf, telefone) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .ligar(1, codigo)
        .ligar(2, nome)
        .ligar(3, "Rua da Aurora, 10")
        .ligar(4, cidade)
        .ligar(5, uf)
        .ligar(6, "(81) 3000-0000")
        .executar();
}

// `loterica` is the code given to loterica(), not the name. The pool is written twice over from
// one mask, as text per match and as a number, so the two forms agree.
std::int64_t BancoDeTeste::bolao(const std::string& loterica,
                                 std::initializer_list<std::pair<int, std::string_view>> jogos, std::int64_t precoCota,
                                 int cotas, int disponiveis, int concurso)
{
    const Mascara m = colunas(jogos);
    Instrucao st = banco_.preparar(
        "INSERT INTO bolao (concurso, loterica, preco_cota, cotas, cotas_disponiveis, "
        "j1, j2, j3, j4, j5, j6, j7, j8, j9, j10, j11, j12, j13, j14, mascara) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20)");
    st.ligar(1, concurso).ligar(2, loterica).ligar(3, precoCota).ligar(4, cotas).ligar(5, disponiveis);
    // Match j goes to parameter 6 + j, so the 14 matches fill ?6 to ?19 and leave ?20 for the
    // mask.
    for (int j = 0; j < jogosPorConcurso; ++j)
        st.ligar(6 + j, textoColunas(colunasDoJogo(m, j)));
    st.ligar(20, std::int64_t(comTriplos(m)));
    st.executar();
    return banco_.ultimoId();
}

// `resultados` is indexed without a length check, so it must hold at least jogosPorConcurso
// characters. With "1X-" at its start, matches 1 and 2 get "1" and "X", and match 3 gets a null
// result.
void BancoDeTeste::concursoPassado(int numero, std::string_view resultados)
{
    banco_.preparar("INSERT INTO concurso (numero, atual) VALUES (?1, 0)").ligar(1, numero).executar();
    Instrucao jogo = banco_.preparar("INSERT INTO jogo (concurso, ordem, time1, time2, pct1, pctx, pct2, resultado) "
                                     "VALUES (?1, ?2, 'A', 'B', 400, 300, 300, ?3)");
    for (int j = 0; j < jogosPorConcurso; ++j) {
        jogo.ligar(1, numero).ligar(2, j + 1);
        if (resultados[std::size_t(j)] == '-')
            jogo.ligarNulo(3);
        else
            jogo.ligar(3, resultados.substr(std::size_t(j), 1));
        jogo.executar();
    }
}

// Each call loads from the database again, so add the rows first and call this afterwards.
Acervo BancoDeTeste::acervo()
{
    return carregarAcervo(banco_);
}

ServidorDeTeste::ServidorDeTeste(Acervo acervo, LimitesHttp limites, Relogio* relogio)
    : acervo_(std::make_shared<const Acervo>(std::move(acervo))), servido_(acervo_), loteca_(servido_),
      http_(std::make_unique<ServidorHttp>(loteca_, nullptr, limites, relogio))
{
    // Port 0 lets the kernel choose a free one, so servers in parallel tests don't collide; the
    // number chosen is read back from the Escuta below.
    auto escuta = abrirEscuta("127.0.0.1", 0);
    if (const auto* f = std::get_if<FalhaDeEscuta>(&escuta))
        throw std::runtime_error("sem porta livre: " + f->motivo);
    porta_ = std::get<Escuta>(escuta).porta;
    if (!http_->iniciar(std::get<Escuta>(escuta).fd))
        throw std::runtime_error("a camada HTTP não começou");
}

ServidorDeTeste::~ServidorDeTeste()
{
    // Stopped here, while the store and loteca_ that the server was built on still exist.
    http_->parar();
}

// Each call opens its own connection and asks for it to be closed. The answer is read as one with
// a body, so an answer to HEAD needs a Conexao and receber(true) instead.
RespostaBruta ServidorDeTeste::pedir(std::string_view alvo, std::string_view metodo) const
{
    Conexao c(porta_);
    c.enviar(std::string(metodo) + " " + std::string(alvo)
             + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    auto r = c.receber();
    if (!r)
        throw std::runtime_error("conexão encerrada sem resposta");
    return *r;
}

Conexao::Conexao(int porta, const char* origem) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_port = htons(std::uint16_t(porta));
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_in daqui{};
    daqui.sin_family = AF_INET;
    // Binding comes before connecting, since the source address is fixed by then. The port in
    // `daqui` stays 0, which leaves its choice to the kernel.
    const bool ligou = !origem
                       || (::inet_pton(AF_INET, origem, &daqui.sin_addr) == 1
                           && ::bind(fd_, reinterpret_cast<const sockaddr*>(&daqui), sizeof daqui) == 0);
    if (fd_ < 0 || !ligou || ::connect(fd_, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) != 0) {
        // The destructor doesn't run for an object whose constructor throws, so the descriptor is
        // closed here.
        if (fd_ >= 0)
            ::close(fd_);
        throw std::runtime_error("sem conexão");
    }
    // Long enough for a loaded machine; a server that hangs still fails the test.
    const timeval espera{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
}

Conexao::~Conexao()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool Conexao::enviar(std::string_view bytes)
{
    for (std::size_t enviado = 0; enviado < bytes.size();) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would end the whole test program. send may take only part of the bytes, hence
        // the loop.
        const auto n = ::send(fd_, bytes.data() + enviado, bytes.size() - enviado, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        enviado += std::size_t(n);
    }
    return true;
}

void Conexao::terminarEnvio()
{
    ::shutdown(fd_, SHUT_WR);
}

void Conexao::abortar()
{
    // Lingering switched on with a time of zero makes close drop unsent data and send a reset
    // instead of the normal end.
    const linger agora{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &agora, sizeof agora);
    ::close(fd_);
    // Keeps the destructor from closing the same number again, which by then may belong to another
    // socket.
    fd_ = -1;
}

int Conexao::lerMais()
{
    std::array<char, 65536> bloco{};
    const auto n = ::recv(fd_, bloco.data(), bloco.size(), 0);
    // The receive timeout set in the constructor shows up as EAGAIN. It is thrown, so that silence
    // isn't mistaken for an end (0) or a reset (-1).
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        throw std::runtime_error("o servidor não respondeu nem encerrou a conexão");
    if (n <= 0)
        return n == 0 ? 0 : -1;
    lidos_.append(bloco.data(), std::size_t(n));
    return int(n);
}

std::optional<RespostaBruta> Conexao::receber(bool aHead)
{
    std::size_t fimCabecalho;
    // lidos_ is searched before reading, since an earlier read may already have brought this whole
    // answer along with the one before it.
    while ((fimCabecalho = lidos_.find("\r\n\r\n")) == std::string::npos)
        if (lerMais() <= 0) {
            // An end before the first byte is a normal outcome; an end after part of a header is a
            // cut answer and throws.
            if (lidos_.empty())
                return std::nullopt;
            throw std::runtime_error("resposta cortada no cabeçalho: " + lidos_);
        }
    // The status digits sit at positions 9 to 11, as in "HTTP/1.1 200", so the header needs at
    // least 12 characters.
    if (!lidos_.starts_with("HTTP/1.1 ") || fimCabecalho < 12)
        throw std::runtime_error("resposta sem linha de status: " + lidos_.substr(0, fimCabecalho));
    RespostaBruta r;
    r.status = std::stoi(lidos_.substr(9, 3));
    for (std::size_t i = lidos_.find("\r\n") + 2; i < fimCabecalho;) {
        const auto fim = lidos_.find("\r\n", i);
        const std::string linha = lidos_.substr(i, fim - i);
        const auto doisPontos = linha.find(':');
        if (doisPontos == std::string::npos)
            throw std::runtime_error("cabeçalho sem dois pontos: " + linha);
        std::string nome = linha.substr(0, doisPontos);
        for (char& c : nome)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // A header with nothing after the colon makes the search return npos, which min brings
        // down to the line's length, giving an empty value. A repeated name keeps its last value.
        r.cabecalhos[nome] = linha.substr(std::min(linha.size(), linha.find_first_not_of(' ', doisPontos + 1)));
        i = fim + 2;
    }
    const auto tamanho = r.cabecalhos.find("content-length");
    if (tamanho == r.cabecalhos.end() && !aHead)
        throw std::runtime_error("resposta sem Content-Length");
    // With the blank line found at 100 and a Content-Length of 20, the answer ends at 124. For
    // HEAD the length isn't looked at, as it may be absent and announces a body that doesn't come.
    const std::size_t fim = fimCabecalho + 4 + (aHead ? 0 : std::stoul(tamanho->second));
    while (lidos_.size() < fim)
        if (lerMais() <= 0)
            throw std::runtime_error("resposta cortada no corpo");
    r.corpo = lidos_.substr(fimCabecalho + 4, fim - fimCabecalho - 4);
    // Only this answer is removed; bytes of a following one stay for the next call.
    lidos_.erase(0, fim);
    return r;
}

bool Conexao::encerradaPeloServidor()
{
    // Bytes already held give false without a read. Otherwise this may block until something
    // comes, and bytes that do come stay in lidos_ for receber.
    return lidos_.empty() && lerMais() <= 0;
}

bool Conexao::encerradaDepoisDeDescartar()
{
    lidos_.clear();
    while (lerMais() > 0)
        lidos_.clear();
    // There is no false result: a server that goes silent without closing makes lerMais throw.
    return true;
}

bool esperarQue(const std::function<bool()>& pronto, std::chrono::milliseconds prazo)
{
    // The condition is tested before the clock, so a state already reached gives true even with a
    // `prazo` of zero.
    for (const auto fim = std::chrono::steady_clock::now() + prazo; !pronto();) {
        if (std::chrono::steady_clock::now() >= fim)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool encerradaPeloServidor(int fd)
{
    // A zero timeout makes this a glance that never blocks. Unlike the Conexao method of the same
    // name, it reads nothing and can be true while bytes still wait unread.
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

namespace {

// The server's end of this client socket in the kernel's table: its inode
// (0 while not accepted) and the bytes unread at it.
struct PontaDoServidor final {
    unsigned long inode = 0;
    std::size_t naFila = 0;
};

std::optional<PontaDoServidor> pontaDoServidor(int socketDoCliente)
{
    sockaddr_in local{}, remoto{};
    socklen_t n = sizeof local;
    if (::getsockname(socketDoCliente, reinterpret_cast<sockaddr*>(&local), &n) != 0)
        return std::nullopt;
    n = sizeof remoto;
    if (::getpeername(socketDoCliente, reinterpret_cast<sockaddr*>(&remoto), &n) != 0)
        return std::nullopt;
    // The server's row mirrors the client's: its local port is the client's remote one. The table
    // prints ports in host order as hexadecimal, hence ntohs here and %X below. Rows are matched
    // by ports alone, the addresses being skipped.
    const unsigned portaCliente = ntohs(local.sin_port), portaServidor = ntohs(remoto.sin_port);
    std::ifstream tabela("/proc/net/tcp");
    std::string linha;
    std::getline(tabela, linha);  // the heading
    while (std::getline(tabela, linha)) {
        unsigned pLocal = 0, pRemoto = 0;
        unsigned long filaEntrada = 0, inode = 0;
        // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
        if (std::sscanf(linha.c_str(), "%*d: %*X:%X %*X:%X %*X %*X:%lX %*X:%*X %*X %*u %*u %lu", &pLocal, &pRemoto,
                        &filaEntrada, &inode)
                == 4
            && pLocal == portaServidor && pRemoto == portaCliente)
            return PontaDoServidor{inode, std::size_t(filaEntrada)};
    }
    return std::nullopt;
}

}  // namespace

bool naFilaDeAceitar(int socketDoCliente)
{
    const auto p = pontaDoServidor(socketDoCliente);
    return p && p->inode == 0;
}

// Nothing means no row or not yet accepted; 0 means accepted with no bytes left unread.
std::optional<std::size_t> naFilaDoServidor(int socketDoCliente)
{
    const auto p = pontaDoServidor(socketDoCliente);
    if (!p || p->inode == 0)
        return std::nullopt;
    return p->naFila;
}

std::string codificar(std::string_view texto)
{
    static constexpr char hexa[] = "0123456789ABCDEF";
    std::string t;
    for (const char c : texto) {
        // isalnum needs a non-negative value, and the 0x80 bound keeps a locale from letting
        // accented letters through. In UTF-8 "ç" is the bytes C3 A7 and becomes "%C3%A7".
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) && b < 0x80)
            t += c;
        else if (c == '-' || c == '.' || c == '_' || c == '~')
            t += c;
        else
            t += {'%', hexa[b >> 4], hexa[b & 15]};
    }
    return t;
}

// `alvo` goes in as it is, so text with spaces or accents must pass through codificar first.
std::string pedidoGet(std::string_view alvo)
{
    return "GET " + std::string(alvo) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: quinvara\r\n\r\n";
}

Acervo acervoDemoPequeno()
{
    Banco banco(":memory:", Banco::Modo::criar);
    gerarDemo(banco, TamanhoDemo{40, 3000, 2, 300});
    return carregarAcervo(banco);
}

}  // namespace teste
