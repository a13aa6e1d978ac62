#include "server/servidor_http.h"

#include "server/atender.h"

#include <httplib.h>

#include <mutex>
#include <ostream>

namespace servidor {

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

}  // namespace

ServidorHttp::ServidorHttp(const Acervo& acervo, std::ostream* registro)
    : acervo_(acervo), http_(std::make_unique<httplib::Server>())
{
    // Everything is answered before routing: req.path is already decoded,
    // which would lose an encoded "&"; req.target is the raw text.
    http_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (req.method != "GET" && req.method != "HEAD") {
            responder(res, 400, corpoDeErro("só GET é atendido"));
            return httplib::Server::HandlerResponse::Handled;
        }
        const Resposta r = atender(acervo_, req.target);
        responder(res, r.status, r.corpo);
        return httplib::Server::HandlerResponse::Handled;
    });
    // Requests that cpp-httplib refuses itself (a bad request line, an
    // over-long target) still get a one-line reason.
    http_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty())
            return;
        const std::string motivo = res.status == 400 ? "linha de pedido ilegível"
            : res.status == 414                      ? "endereço longo demais"
                                                     : "status " + std::to_string(res.status);
        responder(res, res.status, corpoDeErro(motivo));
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
    return http_->bind_to_port(endereco, porta);
}

int ServidorHttp::vincularPortaLivre(const std::string& endereco)
{
    return http_->bind_to_any_port(endereco);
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
