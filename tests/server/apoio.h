#pragma once

#include "server/busca/acervo.h"
#include "server/busca/acervo_servido.h"
#include "server/acervo/banco.h"
#include "server/http/servidor_http.h"
#include "server/protocolo/atender.h"

#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace teste {

inline constexpr int concursoAtual = 900;

// "1,X," in row 0 and "2R" in row 5, CRLF elsewhere: the pick text.
std::string mat(std::initializer_list<std::pair<int, std::string_view>> linhas);

// A pool's 14 matches: "1" where nothing is said.
servidor::Mascara colunas(std::initializer_list<std::pair<int, std::string_view>> linhas);

// A small store in memory: the current contest, and whatever the test adds.
class BancoDeTeste final {
public:
    BancoDeTeste();

    void loterica(const std::string& codigo, const std::string& nome, const std::string& cidade = "Recife",
                  const std::string& uf = "PE");
    // `jogos` as for colunas(); returns the pool's id.
    std::int64_t bolao(const std::string& loterica, std::initializer_list<std::pair<int, std::string_view>> jogos,
                       std::int64_t precoCota, int cotas = 10, int disponiveis = 5, int concurso = concursoAtual);
    // 14 results, one letter each ("-" for an annulled match).
    void concursoPassado(int numero, std::string_view resultados);

    servidor::Acervo acervo();
    servidor::Banco& banco() { return banco_; }

private:
    servidor::Banco banco_;
};

struct RespostaBruta final {
    int status = 0;
    std::map<std::string, std::string> cabecalhos;  // names in lower case
    std::string corpo;
};

// One client connection to 127.0.0.1, written and read byte for byte.
// Connects to the loopback port without waiting, from `origem`: -1 when no
// socket could be had. The caller closes it.
int conectarSemEsperar(int porta, const std::string& origem);

class Conexao final {
public:
    // From `origem`, another loopback address, for a client that the server
    // must tell apart from those on 127.0.0.1. Throws when there is no connection.
    explicit Conexao(int porta, const char* origem = nullptr);
    ~Conexao();
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;

    bool enviar(std::string_view bytes);  // false once the server has gone
    void terminarEnvio();                 // the server reads the end after what was sent
    void abortar();                       // closed at once with a reset, nothing more read
    // The next answer, up to the end of the body that Content-Length
    // announces (none for an answer to HEAD, or one that has no body);
    // nothing when the server ends
    // the connection first. Throws when neither happens within the wait, or
    // the answer is not HTTP.
    std::optional<RespostaBruta> receber(bool aHead = false);
    // What has come and is not yet taken as an answer.
    const std::string& lidos() const { return lidos_; }
    // True when the server has ended the connection and sent nothing more.
    bool encerradaPeloServidor();
    // True when the server ends the connection, whatever it sends before that.
    bool encerradaDepoisDeDescartar();
    int fd() const { return fd_; }

private:
    int lerMais();  // bytes read, 0 at the end, -1 on a reset

    int fd_ = -1;
    std::string lidos_;  // received and not yet taken as an answer
};

// The real HTTP layer on 127.0.0.1 and a free port, with the limits it has
// in use, its deadlines on `relogio` when one is given.
class ServidorDeTeste final {
public:
    explicit ServidorDeTeste(servidor::Acervo acervo, servidor::LimitesHttp limites = {},
                             servidor::Relogio* relogio = nullptr);
    ~ServidorDeTeste();

    // Sends "<metodo> <alvo> HTTP/1.1" byte for byte, as the client's curl would.
    RespostaBruta pedir(std::string_view alvo, std::string_view metodo = "GET") const;
    const servidor::Acervo& acervo() const { return *acervo_; }
    int porta() const { return porta_; }
    servidor::ServidorHttp& http() { return *http_; }

private:
    std::shared_ptr<const servidor::Acervo> acervo_;
    servidor::AcervoServido servido_;
    servidor::AtendenteLoteca loteca_;
    std::unique_ptr<servidor::ServidorHttp> http_;
    int porta_ = -1;
};

// Waits for a state, looking every millisecond; false if it has not come
// within `prazo` (a bound for a server that hangs, not a figure to meet).
bool esperarQue(const std::function<bool()>& pronto, std::chrono::milliseconds prazo = std::chrono::seconds(10));

// Whether the server has ended this client socket: its end or a reset has come.
bool encerradaPeloServidor(int fd);

// The bytes waiting unread in the server's end of this client socket (on
// 127.0.0.1), as the kernel's table of sockets shows; nothing before the
// server has accepted it.
std::optional<std::size_t> naFilaDoServidor(int socketDoCliente);

// Whether this client socket waits in the server's queue of connections
// not yet accepted.
bool naFilaDeAceitar(int socketDoCliente);

// What the client's percent-encoding makes of a text (all but A-Z a-z 0-9 - . _ ~).
std::string codificar(std::string_view texto);

// A request as curl sends it, keeping the connection open.
std::string pedidoGet(std::string_view alvo);

// The demo data set, smaller, generated in memory.
servidor::Acervo acervoDemoPequeno();

}  // namespace teste
