#include "server/http/canal.h"

#include "server/http/enquadramento.h"
#include "server/base/registro.h"
#include "server/http/resposta_http.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <new>

namespace servidor {

namespace {

// Requests answered in one turn before the connection lets the others of
// its thread have theirs.
constexpr int pedidosPorVez = 16;

// An idle connection gives back what a long head made its buffer grow to.
constexpr std::size_t entradaGuardada = 8192;

// What a closing connection reads and drops of what its client still sends.
constexpr std::size_t drenagemMaxima = 256 * 1024;

}  // namespace

Canal::Canal(const Ambiente& ambiente, int fd, std::string endereco)
    : a_(ambiente), leitor_(ambiente.limites.memoriaPorConexao, ambiente.limites.regra)
{
    c_.fd = fd;
    c_.endereco = std::move(endereco);
}

Canal::Seguir Canal::trabalhar(bool legivel, bool gravavel)
{
    legivel_ = legivel_ || legivel;
    gravavel_ = gravavel_ || gravavel;
    if (drenando_)
        return drenar();
    for (int atendidos = 0;;) {
        if (temSaida_) {
            if (!gravavel_)
                return Seguir::esperar;
            switch (enviar()) {
            case Envio::erro:
                return Seguir::fechar;
            case Envio::parte:
                gravavel_ = false;
                return Seguir::esperar;
            case Envio::tudo:
                break;
            }
            const bool fechar = fecharDepois_ && !provisoria_;
            respostaTerminada();
            if (fechar)
                return comecarAFechar();
            if (++atendidos == pedidosPorVez)
                return Seguir::adiar;
            continue;
        }
        const std::string_view dados(entrada_.data() + inicio_, entrada_.size() - inicio_);
        if (!dados.empty())
            c_.pedidoEmCurso = true;
        const LeitorDePedidos::Passo p = leitor_.ler(dados);
        inicio_ += p.consumidos;
        switch (p.tipo) {
        case LeitorDePedidos::Tipo::pedido:
            c_.esperaDesde = 0;
            atenderPedido();
            continue;
        case LeitorDePedidos::Tipo::continuar:
            cabecalho_.assign(continuar100);
            corpo_.clear();
            enviado_ = 0;
            temSaida_ = provisoria_ = true;
            continue;
        case LeitorDePedidos::Tipo::recusa:
            c_.esperaDesde = 0;
            responder(leitor_.recusa().status, corpoDeErro(leitor_.recusa().motivo), true, leitor_.recusa().campos);
            continue;
        case LeitorDePedidos::Tipo::maisBytes:
            // A head taken leaves its body's first bytes to be read from what is here.
            if (p.consumidos > 0 && inicio_ < entrada_.size())
                continue;
            break;
        }
        if (!legivel_)
            return Seguir::esperar;
        const int lidos = lerMais();
        if (lidos == -1) {
            legivel_ = false;
            return Seguir::esperar;
        }
        // The client's end, or a broken connection: whatever request was begun can never be whole.
        if (lidos <= 0)
            return Seguir::fechar;
    }
}

// Closed at once with unread bytes, the socket would send a reset, and the
// client could lose the answer before reading it: the server's side is shut
// first, and what the client still sends is read and dropped until its end,
// for a bounded time and amount.
Canal::Seguir Canal::comecarAFechar()
{
    if (::shutdown(c_.fd, SHUT_WR) != 0)
        return Seguir::fechar;
    drenando_ = true;
    c_.esperaDesde = Quadro::agora();  // the watchdog's deadline bounds the wait
    return drenar();
}

Canal::Seguir Canal::drenar()
{
    thread_local char lixo[16384];
    while (legivel_) {
        const ssize_t n = ::recv(c_.fd, lixo, sizeof lixo, 0);
        if (n > 0) {
            drenados_ += std::size_t(n);
            if (drenados_ > drenagemMaxima)
                return Seguir::fechar;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            legivel_ = false;
        } else {
            return Seguir::fechar;
        }
    }
    return Seguir::esperar;
}

int Canal::lerMais()
{
    if (inicio_ == entrada_.size()) {
        entrada_.clear();
        inicio_ = 0;
    } else if (inicio_ > 0) {
        entrada_.erase(0, inicio_);
        inicio_ = 0;
    }
    // Never more than a head's bound unread: past it the reader has refused.
    const std::size_t espaco = a_.limites.memoriaPorConexao - entrada_.size();
    thread_local std::string bloco;
    bloco.resize(a_.limites.memoriaPorConexao);
    for (;;) {
        const ssize_t n = ::recv(c_.fd, bloco.data(), espaco, 0);
        if (n > 0) {
            entrada_.append(bloco.data(), std::size_t(n));
            return int(n);
        }
        if (n == 0)
            return 0;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? -1 : -2;
    }
}

Canal::Envio Canal::enviar()
{
    for (;;) {
        iovec partes[2];
        int n = 0;
        std::size_t jaFoi = enviado_;
        if (jaFoi < cabecalho_.size()) {
            partes[n++] = {cabecalho_.data() + jaFoi, cabecalho_.size() - jaFoi};
            jaFoi = 0;
        } else {
            jaFoi -= cabecalho_.size();
        }
        if (jaFoi < corpo_.size())
            partes[n++] = {corpo_.data() + jaFoi, corpo_.size() - jaFoi};
        if (n == 0)
            return Envio::tudo;
        msghdr m{};
        m.msg_iov = partes;
        m.msg_iovlen = std::size_t(n);
        const ssize_t escritos = ::sendmsg(c_.fd, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (escritos > 0) {
            enviado_ += std::size_t(escritos);
            if (naFila_)
                c_.progressoEm = Quadro::agora();
            continue;
        }
        if (escritos < 0 && errno == EINTR)
            continue;
        if (escritos < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Held from now on for a slow reader, and counted against the cap.
            if (!naFila_ && !provisoria_) {
                a_.quadro.respostaNaFila(c_, corpo_.capacity() + cabecalho_.capacity());
                naFila_ = true;
            }
            return Envio::parte;
        }
        return Envio::erro;
    }
}

void Canal::atenderPedido()
{
    const PedidoLido& p = leitor_.pedido();
    if (p.alvo.size() > a_.limites.alvoMaximo)
        return responder(414, corpoDeErro("endereço longo demais"), false);
    // A target refused for its bytes leaves the connection to serve the next request.
    const auto alvo = alvoDeOrigem(p.alvo);
    if (const Erro* e = std::get_if<Erro>(&alvo))
        return responder(400, corpoDeErro(e->motivo), false);
    // A failure inside is answered, in the server's own words, and ends only this connection.
    try {
        PedidoHttp pedido;
        pedido.metodo = p.metodo;
        pedido.alvo = std::get<std::string_view>(alvo);
        pedido.endereco = c_.endereco;
        Resposta r = a_.atendente.atender(pedido);
        responder(r.status, std::move(r.corpo), false);
    } catch (const std::bad_alloc&) {
        responder(503, "servidor sem memória para esta resposta\r\n", true);
    } catch (const std::exception&) {
        responder(500, "erro interno do servidor\r\n", true);
    }
}

void Canal::responder(int status, std::string corpo, bool fechar, std::span<const CampoDaResposta> campos)
{
    const PedidoLido& p = leitor_.pedido();
    fechar = fechar || !p.manter || a_.parando;
    const SeguirConexao seguir = fechar              ? SeguirConexao::fechar
                                 : p.manterEmHttp10 ? SeguirConexao::manterEmHttp10
                                                    : SeguirConexao::manter;
    cabecalho_.clear();
    escreverCabecalho(cabecalho_, status, corpo.size(), seguir, campos);
    if (p.metodo == "HEAD")
        corpo.clear();
    // An answer built by appending may hold up to twice its size; a slow
    // reader keeps it for as long as it takes, so it is held at its size.
    if (corpo.capacity() > corpo.size() + corpo.size() / 8)
        corpo.shrink_to_fit();
    corpo_ = std::move(corpo);
    enviado_ = 0;
    status_ = status;
    fecharDepois_ = fechar;
    temSaida_ = true;
    provisoria_ = false;
}

void Canal::respostaTerminada()
{
    temSaida_ = false;
    if (provisoria_) {
        provisoria_ = false;
        return;
    }
    registrar();
    if (naFila_) {
        a_.quadro.respostaSaiu(c_);
        naFila_ = false;
    }
    a_.quadro.atendida();
    corpo_ = std::string();
    c_.esperaDesde = Quadro::agora();
    c_.jaAtendeu = true;
    c_.pedidoEmCurso = false;
    if (inicio_ == entrada_.size() && entrada_.capacity() > entradaGuardada) {
        entrada_ = std::string();
        inicio_ = 0;
    }
}

void Canal::registrar()
{
    if (!a_.registro || status_ == 0)
        return;
    const PedidoLido& p = leitor_.pedido();
    a_.registro->escrever(std::to_string(status_) + ' ' + (p.metodo.empty() ? "-" : escaparParaRegistro(p.metodo))
                          + ' ' + escaparParaRegistro(p.alvo));
}

void Canal::aoFechar()
{
    if (temSaida_ && !provisoria_)
        registrar();
}

}  // namespace servidor
