#include "server/servidor_http.h"

#include "server/atender.h"

#include <httplib.h>

#include <sys/socket.h>

#include <mutex>
#include <ostream>

namespace servidor {

namespace {

// cpp-httplib serves each open connection on a thread of its pool, for as
// long as the client keeps it: the pool must outnumber the clients that
// may come at once (its default is one per core), and the listening queue
// must hold a burst of them (its default is 5).
constexpr std::size_t fiosDeAtendimento = 256;
constexpr std::size_t pedidosPorConexao = 1000;
constexpr time_t segundosEntrePedidos = 5;

}  // namespace

class Escuta final : public httplib::Server {
public:
    Escuta()
    {
        new_task_queue = [] { return new httplib::ThreadPool(fiosDeAtendimento); };
        set_keep_alive_max_count(pedidosPorConexao);
        set_keep_alive_timeout(segundosEntrePedidos);
        // Headers and body go out in two writes: with Nagle's algorithm the
        // body would wait for the client's delayed acknowledgement.
        set_tcp_nodelay(true);
    }

    // Listening again on a listening socket only changes its queue.
    void ampliarFila() { ::listen(svr_sock_, SOMAXCONN); }
};

namespace {

// A target may carry control bytes (%1B decoded elsewhere, or raw): not to the terminal.
std::string semControle(std::string t)
{
    for (char& c : t)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return t;
}

void responder(httplib::Response& res, int status, const std::string& corpo)
{
    res.status = status;
    res.set_content(corpo, std::string(tipoTexto));
}

// After a request that could not be read, or one whose body was left
// unread, what follows on the connection cannot be told apart from a new
// request: answer and close, instead of waiting out the keep-alive.
// cpp-httplib closes a connection when writing its body fails, so the body
// goes out whole and the provider then reports a failure.
void responderEFechar(httplib::Response& res, int status, std::string corpo)
{
    res.status = status;
    res.set_header("Connection", "close");
    const std::size_t tamanho = corpo.size();
    res.set_content_provider(tamanho, std::string(tipoTexto),
                             [corpo = std::move(corpo)](std::size_t, std::size_t, httplib::DataSink& saida) {
                                 saida.write(corpo.data(), corpo.size());
                                 return false;
                             });
}

}  // namespace

ServidorHttp::ServidorHttp(const Acervo& acervo, std::ostream* registro)
    : acervo_(acervo), http_(std::make_unique<Escuta>())
{
    // Everything is answered before routing: req.path is already decoded,
    // which would lose an encoded "&"; req.target is the raw text.
    http_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (req.method != "GET" && req.method != "HEAD") {
            responderEFechar(res, 400, corpoDeErro("só GET é atendido"));
            return httplib::Server::HandlerResponse::Handled;
        }
        const Resposta r = atender(acervo_, req.target);
        responder(res, r.status, r.corpo);
        return httplib::Server::HandlerResponse::Handled;
    });
    // Requests that cpp-httplib refuses itself (a bad request line or
    // header, an over-long target) still get a one-line reason; ours
    // already carry their type.
    http_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.has_header("Content-Type"))
            return;
        const std::string motivo = res.status == 400 ? "linha de pedido ilegível"
            : res.status == 414                      ? "endereço longo demais"
                                                     : "status " + std::to_string(res.status);
        responderEFechar(res, res.status, corpoDeErro(motivo));
    });
    http_->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        responder(res, 500, "erro interno\r\n");
    });
    http_->set_payload_max_length(64 * 1024);
    if (registro) {
        auto trava = std::make_shared<std::mutex>();
        http_->set_logger([registro, trava](const httplib::Request& req, const httplib::Response& res) {
            const std::lock_guard guarda(*trava);
            *registro << res.status << ' ' << req.method << ' ' << semControle(req.target) << std::endl;
        });
    }
}

ServidorHttp::~ServidorHttp() = default;

bool ServidorHttp::vincular(const std::string& endereco, int porta)
{
    if (!http_->bind_to_port(endereco, porta))
        return false;
    http_->ampliarFila();
    return true;
}

int ServidorHttp::vincularPortaLivre(const std::string& endereco)
{
    const int porta = http_->bind_to_any_port(endereco);
    if (porta >= 0)
        http_->ampliarFila();
    return porta;
}

bool ServidorHttp::escutar()
{
    return http_->listen_after_bind();
}

void ServidorHttp::parar()
{
    http_->stop();
}

}  // namespace servidor
