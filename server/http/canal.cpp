#include "server/http/canal.h"

#include "server/base/registro.h"
#include "server/http/enquadramento.h"
#include "server/http/resposta_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

namespace servidor {

namespace {

// Requests answered in one turn before the connection lets the others of
// its thread have theirs.
constexpr int pedidosPorVez = 16;

// What a closing connection reads and drops of what its client still sends.
constexpr std::size_t drenagemMaxima = 256 * 1024;

// The thread's read buffer, lent to one connection at a time for its turn.
std::string& blocoDoFio()
{
    thread_local std::string bloco;
    return bloco;
}

// The client's address as the log writes it, from the bytes the house counts.
std::string_view textoDoEndereco(const std::string& bytes)
{
    thread_local char texto[INET6_ADDRSTRLEN];
    const int familia = bytes.size() == 4 ? AF_INET : bytes.size() == 16 ? AF_INET6 : AF_UNSPEC;
    if (familia == AF_UNSPEC || !::inet_ntop(familia, bytes.data(), texto, sizeof texto))
        return {};
    return texto;
}

}  // namespace

Canal::Canal(const Ambiente& ambiente, Agenda& agenda, int fd, std::string endereco)
    : a_(ambiente),
      agenda_(agenda),
      leitor_(ambiente.limites.memoriaPorConexao, ambiente.limites.corpoMaximo, ambiente.regra)
{
    c_.canal = this;
    c_.fd = fd;
    c_.endereco = std::move(endereco);
}

Canal::Seguir Canal::trabalhar(bool legivel, bool gravavel)
{
    legivel_ = legivel_ || legivel;
    gravavel_ = gravavel_ || gravavel;
    const Seguir s = seguir();
    if (s != Seguir::fechar)
        devolverBloco();
    return s;
}

Canal::Seguir Canal::seguir()
{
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
        if (aguardando_) {
            if (!tentarAtender())
                return Seguir::esperar;
            continue;
        }
        const std::string_view dados = pendentes();
        if (!dados.empty())
            agenda_.primeiroByte(c_);
        const LeitorDePedidos::Passo p = leitor_.ler(dados);
        consumir(p.consumidos);
        switch (p.tipo) {
        case LeitorDePedidos::Tipo::pedido:
            agenda_.pedidoInteiro(c_);
            if (!tentarAtender())
                return Seguir::esperar;
            continue;
        case LeitorDePedidos::Tipo::continuar:
            if (!reservarCorpo())
                continue;
            cabecalho_.assign(continuar100);
            corpo_.clear();
            enviado_ = 0;
            temSaida_ = provisoria_ = true;
            continue;
        case LeitorDePedidos::Tipo::recusa:
            agenda_.pedidoInteiro(c_);
            responder(Resposta{leitor_.recusa().status, corpoDeErro(leitor_.recusa().motivo), {}, {}}, true);
            continue;
        case LeitorDePedidos::Tipo::maisBytes:
            if (!reservarCorpo())
                continue;
            // A head taken leaves its body's first bytes to be read from what is here.
            if (p.consumidos > 0 && !pendentes().empty())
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

std::string_view Canal::pendentes() const
{
    if (noBloco_)
        return std::string_view(blocoDoFio()).substr(inicio_, fimNoBloco_ - inicio_);
    return std::string_view(entrada_).substr(inicio_);
}

void Canal::consumir(std::size_t n)
{
    inicio_ += n;
    if (!noBloco_ && inicio_ == entrada_.size()) {
        entrada_.clear();
        inicio_ = 0;
    }
}

// What the turn left unread goes from the thread's buffer into the
// connection's own, for the next turn: another connection reads there.
void Canal::devolverBloco()
{
    if (!noBloco_)
        return;
    if (inicio_ < fimNoBloco_)
        entrada_.assign(blocoDoFio(), inicio_, fimNoBloco_ - inicio_);
    inicio_ = fimNoBloco_ = 0;
    noBloco_ = false;
}

int Canal::lerMais()
{
    // Never more than a head's bound unread: past it the reader has refused.
    const std::size_t limite = a_.limites.memoriaPorConexao;
    std::string& bloco = blocoDoFio();
    if (bloco.size() < limite)
        bloco.resize(limite);
    const bool guardado = !noBloco_ && inicio_ < entrada_.size();
    if (guardado && inicio_ > 0) {
        entrada_.erase(0, inicio_);
        inicio_ = 0;
    } else if (noBloco_ && inicio_ > 0) {
        std::memmove(bloco.data(), bloco.data() + inicio_, fimNoBloco_ - inicio_);
        fimNoBloco_ -= inicio_;
        inicio_ = 0;
    } else if (!guardado && !noBloco_) {
        // Nothing kept: this turn reads in the thread's buffer, and most
        // requests are answered from there without a copy.
        entrada_.clear();
        inicio_ = fimNoBloco_ = 0;
        noBloco_ = true;
    }
    // What is kept from an earlier turn grows where it is: a head sent a
    // byte at a time must not be copied once per byte.
    char* destino = noBloco_ ? bloco.data() + fimNoBloco_ : bloco.data();
    const std::size_t espaco = limite - (noBloco_ ? fimNoBloco_ : entrada_.size());
    for (;;) {
        const ssize_t n = ::recv(c_.fd, destino, espaco, 0);
        if (n > 0) {
            if (noBloco_)
                fimNoBloco_ += std::size_t(n);
            else
                entrada_.append(destino, std::size_t(n));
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
    // Only once there is something to send: a connection that never asks costs no call.
    if (!semAtraso_) {
        const int um = 1;
        ::setsockopt(c_.fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
        semAtraso_ = true;
    }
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
                agenda_.progresso(c_);
            continue;
        }
        if (escritos < 0 && errno == EINTR)
            continue;
        if (escritos < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Held from now on for a slow reader, as the longest held first when room is needed.
            if (!naFila_ && !provisoria_) {
                naFila_ = true;
                agenda_.reter(c_);
                a_.quadro.retida(true);
            }
            return Envio::parte;
        }
        return Envio::erro;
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
    agenda_.drenar(c_);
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

// Room for the body a head announces, before any of it is read.
bool Canal::reservarCorpo()
{
    if (corpoReservado_ > 0)
        return true;
    const std::uint64_t n = leitor_.corpoAnunciado();
    if (n == 0)
        return true;
    if (a_.quadro.reservarCorpo(std::size_t(n))) {
        corpoReservado_ = std::size_t(n);
        return true;
    }
    agenda_.pedidoInteiro(c_);
    Resposta r{503, "servidor ocupado com outros envios; tente de novo em alguns segundos\r\n", {}, {}};
    r.campos.emplace_back("Retry-After", "5");
    responder(std::move(r), true);
    return false;
}

bool Canal::tentarAtender()
{
    if (!a_.quadro.reservar(reserva_)) {
        if (!aguardando_) {
            aguardando_ = true;
            agenda_.aguardarEspaco(c_);
            a_.quadro.aguardando(true);
        }
        return false;
    }
    if (aguardando_) {
        aguardando_ = false;
        agenda_.semResposta(c_);
        a_.quadro.aguardando(false);
    }
    atenderPedido();
    return true;
}

void Canal::atenderPedido()
{
    const PedidoLido& p = leitor_.pedido();
    if (p.alvo.size() > a_.limites.alvoMaximo)
        return responder(Resposta{414, corpoDeErro("endereço longo demais"), {}, {}}, false);
    // A target refused for its bytes leaves the connection to serve the next request.
    const auto alvo = alvoDeOrigem(p.alvo);
    if (const Erro* e = std::get_if<Erro>(&alvo))
        return responder(Resposta{400, corpoDeErro(e->motivo), {}, {}}, false);
    thread_local std::vector<CampoHttp> campos;
    campos.clear();
    for (const auto& [nome, valor] : p.campos)
        campos.push_back({nome, valor});
    PedidoHttp pedido;
    pedido.metodo = p.metodo;
    pedido.alvo = std::get<std::string_view>(alvo);
    pedido.endereco = textoDoEndereco(c_.endereco);
    pedido.campos = campos;
    pedido.corpo = p.corpo;
    // A failure inside is answered, in the server's own words, and ends only this connection.
    Resposta r;
    bool fechar = false;
    try {
        r = a_.atendente.atender(pedido);
    } catch (const std::bad_alloc&) {
        r = Resposta{503, "servidor sem memória para esta resposta\r\n", {}, {}};
        fechar = true;
    } catch (const std::exception&) {
        r = Resposta{500, "erro interno do servidor\r\n", {}, {}};
        fechar = true;
    }
    leitor_.soltarCorpo();
    if (corpoReservado_ > 0) {
        a_.quadro.soltarCorpo(corpoReservado_);
        corpoReservado_ = 0;
    }
    responder(std::move(r), fechar);
}

void Canal::responder(Resposta r, bool fechar)
{
    const PedidoLido& p = leitor_.pedido();
    // Fields that would split the head are the handler's fault, never sent.
    if (!camposValidos(r.tipo, r.campos)) {
        r = Resposta{500, "erro interno do servidor\r\n", {}, {}};
        fechar = true;
    }
    fechar = fechar || !p.manter || a_.parando;
    const SeguirConexao seguir = fechar              ? SeguirConexao::fechar
                                 : p.manterEmHttp10 ? SeguirConexao::manterEmHttp10
                                                    : SeguirConexao::manter;
    cabecalho_.clear();
    escreverCabecalho(cabecalho_, r.status, r.corpo.size(), seguir, r.tipo, r.campos);
    if (p.metodo == "HEAD" || !temCorpo(r.status))
        r.corpo.clear();
    // An answer built by appending may hold up to twice its size; a slow
    // reader keeps it for as long as it takes, so it is held at its size.
    if (r.corpo.capacity() > r.corpo.size() + r.corpo.size() / 8)
        r.corpo.shrink_to_fit();
    corpo_ = std::move(r.corpo);
    a_.quadro.ajustar(reserva_, corpo_.capacity() + cabecalho_.capacity());
    enviado_ = 0;
    status_ = r.status;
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
        naFila_ = false;
        a_.quadro.retida(false);
    }
    corpo_ = std::string();
    cabecalho_ = std::string();
    a_.quadro.soltar(reserva_);
    agenda_.atendida();
    c_.jaAtendeu = true;
    // Idle only when nothing of another request has come.
    const bool nadaMais = pendentes().empty();
    if (nadaMais) {
        leitor_.esquecer();
        if (!noBloco_) {
            entrada_ = std::string();
            inicio_ = 0;
        }
    }
    agenda_.esperarPedido(c_, nadaMais);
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
    if (naFila_) {
        naFila_ = false;
        a_.quadro.retida(false);
    }
    if (aguardando_) {
        aguardando_ = false;
        a_.quadro.aguardando(false);
    }
    a_.quadro.soltar(reserva_);
    if (corpoReservado_ > 0) {
        a_.quadro.soltarCorpo(corpoReservado_);
        corpoReservado_ = 0;
    }
}

}  // namespace servidor
