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
#include <optional>
#include <vector>

namespace servidor {

namespace {

// Requests answered in one turn before the connection lets the others of
// its thread have theirs.
constexpr int pedidosPorVez = 16;

// What a closing connection reads and drops of what its client still sends.
constexpr std::size_t drenagemMaxima = std::size_t{256} * 1024;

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

struct Canal::EmCurso final {
    explicit EmCurso(const Ambiente& a) { recomecar(a); }

    // As made anew, but with what its strings had made room for.
    void recomecar(const Ambiente& a)
    {
        leitor.emplace(a.limites.memoriaPorConexao, a.limites.regra);
        entrada.clear();
        inicio = fimNoBloco = 0;
        noBloco = aguardando = false;
        cabecalho.clear();
        corpo = std::string();
        guardado.reset();
        enviado = 0;
        temSaida = provisoria = naFila = fecharDepois = false;
        status = 0;
        reserva = corpoReservado = 0;
    }

    std::optional<LeitorDePedidos> leitor;
    // Bytes read and not yet consumed: in the thread's buffer during a turn
    // that read them there, kept here only past the turn.
    std::string entrada;
    std::size_t inicio = 0, fimNoBloco = 0;
    bool noBloco = false;
    bool aguardando = false;  // a request whole, waiting for room under the cap

    // What goes out: a head, then the body built for it, or the one kept
    // for every request that asks the same.
    std::string cabecalho, corpo;
    std::shared_ptr<const std::string> guardado;
    std::string_view saida() const { return guardado ? std::string_view(*guardado) : std::string_view(corpo); }
    // Counted against the cap as if it were this answer's own.
    std::size_t memoria() const { return cabecalho.capacity() + (guardado ? guardado->size() : corpo.capacity()); }
    std::size_t enviado = 0;
    bool temSaida = false, provisoria = false, naFila = false, fecharDepois = false;
    int status = 0;
    std::size_t reserva = 0;         // of the cap on answers held: this one's
    std::size_t corpoReservado = 0;  // of the cap on bodies
};

Canal::Canal(const Ambiente& ambiente, Agenda& agenda, int fd, std::string endereco) : a_(ambiente), agenda_(agenda)
{
    c_.canal = this;
    c_.fd = fd;
    c_.endereco = std::move(endereco);
}

Canal::~Canal()
{
    if (p_)
        agenda_.comMemoria(-1);
}

namespace {

// What requests need, kept by each thread for its next ones: made and let go
// at every request otherwise. A few, whatever the connections.
constexpr std::size_t sobrasPorFio = 16;

std::vector<std::unique_ptr<Canal::EmCurso>>& sobrasDoFio()
{
    thread_local std::vector<std::unique_ptr<Canal::EmCurso>> sobras;
    return sobras;
}

}  // namespace

Canal::EmCurso& Canal::emCurso()
{
    if (!p_) {
        auto& sobras = sobrasDoFio();
        if (sobras.empty()) {
            p_ = std::make_unique<EmCurso>(a_);
        } else {
            p_ = std::move(sobras.back());
            sobras.pop_back();
            p_->recomecar(a_);
        }
        agenda_.comMemoria(+1);
    }
    return *p_;
}

void Canal::largar()
{
    if (!p_)
        return;
    agenda_.comMemoria(-1);
    auto& sobras = sobrasDoFio();
    if (sobras.size() < sobrasPorFio)
        sobras.push_back(std::move(p_));
    p_.reset();
}

bool Canal::aEspera() const
{
    return !drenando_ && (!p_ || (!p_->temSaida && !p_->aguardando));
}

Canal::Seguir Canal::trabalhar(bool legivel, bool gravavel)
{
    legivel_ = legivel_ || legivel;
    gravavel_ = gravavel_ || gravavel;
    // Idle, and nothing to read: nothing to do, and nothing to hold for it.
    if (!p_ && !legivel_ && !drenando_)
        return Seguir::esperar;
    const Seguir s = seguir();
    if (s == Seguir::fechar)
        return s;
    devolverBloco();
    // Between requests, what one needed is given back.
    if (p_ && !drenando_ && !p_->temSaida && !p_->aguardando && p_->entrada.empty() && !p_->leitor->noMeio()
        && p_->reserva == 0 && p_->corpoReservado == 0)
        largar();
    return s;
}

Canal::Seguir Canal::seguir()
{
    if (drenando_)
        return drenar();
    EmCurso& e = emCurso();
    for (int atendidos = 0;;) {
        if (e.temSaida) {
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
            const bool fechar = e.fecharDepois && !e.provisoria;
            respostaTerminada();
            if (fechar)
                return comecarAFechar();
            if (++atendidos == pedidosPorVez)
                return Seguir::adiar;
            continue;
        }
        if (e.aguardando) {
            if (!tentarAtender())
                return Seguir::esperar;
            continue;
        }
        const std::string_view dados = pendentes();
        if (!dados.empty())
            agenda_.primeiroByte(c_);
        const LeitorDePedidos::Passo p = e.leitor->ler(dados);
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
            e.cabecalho.assign(continuar100);
            e.corpo.clear();
            e.guardado.reset();
            e.enviado = 0;
            e.temSaida = e.provisoria = true;
            continue;
        case LeitorDePedidos::Tipo::recusa:
            agenda_.pedidoInteiro(c_);
            responder(Resposta{e.leitor->recusa().status,
                               corpoDeErro(e.leitor->recusa().motivo),
                               {},
                               e.leitor->recusa().campos},
                      true);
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
    if (!p_)
        return {};
    const EmCurso& e = *p_;
    if (e.noBloco)
        return std::string_view(blocoDoFio()).substr(e.inicio, e.fimNoBloco - e.inicio);
    return std::string_view(e.entrada).substr(e.inicio);
}

void Canal::consumir(std::size_t n)
{
    EmCurso& e = *p_;
    e.inicio += n;
    if (!e.noBloco && e.inicio == e.entrada.size()) {
        e.entrada.clear();
        e.inicio = 0;
    }
}

// What the turn left unread goes from the thread's buffer into the
// connection's own, for the next turn: another connection reads there.
void Canal::devolverBloco()
{
    if (!p_)
        return;
    EmCurso& e = *p_;
    if (!e.noBloco)
        return;
    if (e.inicio < e.fimNoBloco)
        e.entrada.assign(blocoDoFio(), e.inicio, e.fimNoBloco - e.inicio);
    e.inicio = e.fimNoBloco = 0;
    e.noBloco = false;
}

int Canal::lerMais()
{
    EmCurso& e = *p_;
    // Never more than a head's bound unread: past it the reader has refused.
    const std::size_t limite = a_.limites.memoriaPorConexao;
    std::string& bloco = blocoDoFio();
    if (bloco.size() < limite)
        bloco.resize(limite);
    const bool guardado = !e.noBloco && e.inicio < e.entrada.size();
    if (guardado && e.inicio > 0) {
        e.entrada.erase(0, e.inicio);
        e.inicio = 0;
    } else if (e.noBloco && e.inicio > 0) {
        std::memmove(bloco.data(), bloco.data() + e.inicio, e.fimNoBloco - e.inicio);
        e.fimNoBloco -= e.inicio;
        e.inicio = 0;
    } else if (!guardado && !e.noBloco) {
        // Nothing kept: this turn reads in the thread's buffer, and most
        // requests are answered from there without a copy.
        e.entrada.clear();
        e.inicio = e.fimNoBloco = 0;
        e.noBloco = true;
    }
    // What is kept from an earlier turn grows where it is: a head sent a
    // byte at a time must not be copied once per byte.
    char* destino = e.noBloco ? bloco.data() + e.fimNoBloco : bloco.data();
    const std::size_t espaco = limite - (e.noBloco ? e.fimNoBloco : e.entrada.size());
    for (;;) {
        const ssize_t n = ::recv(c_.fd, destino, espaco, 0);
        if (n > 0) {
            if (e.noBloco)
                e.fimNoBloco += std::size_t(n);
            else
                e.entrada.append(destino, std::size_t(n));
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
    EmCurso& e = *p_;
    // Only once there is something to send: a connection that never asks costs no call.
    if (!semAtraso_) {
        const int um = 1;
        ::setsockopt(c_.fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
        semAtraso_ = true;
    }
    for (;;) {
        iovec partes[2];
        int n = 0;
        std::size_t jaFoi = e.enviado;
        if (jaFoi < e.cabecalho.size()) {
            partes[n++] = {e.cabecalho.data() + jaFoi, e.cabecalho.size() - jaFoi};
            jaFoi = 0;
        } else {
            jaFoi -= e.cabecalho.size();
        }
        if (const std::string_view corpo = e.saida(); jaFoi < corpo.size())
            partes[n++] = {const_cast<char*>(corpo.data()) + jaFoi, corpo.size() - jaFoi};
        if (n == 0)
            return Envio::tudo;
        msghdr m{};
        m.msg_iov = partes;
        m.msg_iovlen = std::size_t(n);
        const ssize_t escritos = ::sendmsg(c_.fd, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (escritos > 0) {
            e.enviado += std::size_t(escritos);
            if (e.naFila)
                agenda_.progresso(c_);
            continue;
        }
        if (escritos < 0 && errno == EINTR)
            continue;
        if (escritos < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Held from now on for a slow reader, as the longest held first when room is needed.
            if (!e.naFila && !e.provisoria) {
                e.naFila = true;
                agenda_.reter(c_);
                a_.quadro.retida(true);
                a_.quadro.ajustar(agenda_, e.reserva, e.memoria(), true);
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
    // The answer is out and its room given back: nothing of the request is needed now.
    largar();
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
    EmCurso& e = *p_;
    if (e.corpoReservado > 0)
        return true;
    const std::uint64_t n = e.leitor->corpoAnunciado();
    if (n == 0)
        return true;
    if (a_.quadro.reservarCorpo(std::size_t(n))) {
        e.corpoReservado = std::size_t(n);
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
    EmCurso& e = *p_;
    if (!a_.quadro.reservar(agenda_, e.reserva)) {
        if (!e.aguardando) {
            e.aguardando = true;
            agenda_.aguardarEspaco(c_);
            a_.quadro.aguardando(true);
        }
        return false;
    }
    if (e.aguardando) {
        e.aguardando = false;
        agenda_.semResposta(c_);
        a_.quadro.aguardando(false);
    }
    atenderPedido();
    return true;
}

void Canal::atenderPedido()
{
    EmCurso& e = *p_;
    const PedidoLido& p = e.leitor->pedido();
    if (p.alvo.size() > a_.limites.alvoMaximo)
        return responder(Resposta{414, corpoDeErro("endereço longo demais"), {}, {}}, false);
    // A target refused for its bytes leaves the connection to serve the next request.
    const auto alvo = alvoDeOrigem(p.alvo);
    if (const Erro* e = std::get_if<Erro>(&alvo))
        return responder(Resposta{400, corpoDeErro(e->motivo), {}, {}}, false);
    PedidoHttp pedido;
    pedido.metodo = p.metodo;
    pedido.alvo = std::get<std::string_view>(alvo);
    pedido.endereco = textoDoEndereco(c_.endereco);
    pedido.campos = p.campos;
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
    e.leitor->soltarCorpo();
    if (e.corpoReservado > 0) {
        a_.quadro.soltarCorpo(e.corpoReservado);
        e.corpoReservado = 0;
    }
    responder(std::move(r), fechar);
}

void Canal::responder(Resposta r, bool fechar)
{
    EmCurso& e = *p_;
    const PedidoLido& p = e.leitor->pedido();
    // Fields that would split the head are the handler's fault, never sent.
    if (!camposValidos(r.tipo, r.campos)) {
        r = Resposta{500, "erro interno do servidor\r\n", {}, {}};
        fechar = true;
    }
    fechar = fechar || !p.manter || a_.parando;
    const SeguirConexao seguir = fechar             ? SeguirConexao::fechar
                                 : p.manterEmHttp10 ? SeguirConexao::manterEmHttp10
                                                    : SeguirConexao::manter;
    e.cabecalho.clear();
    escreverCabecalho(e.cabecalho, r.status, r.texto().size(), seguir, r.tipo, r.campos);
    if (p.metodo == "HEAD" || !temCorpo(r.status)) {
        r.corpo.clear();
        r.guardado.reset();
    }
    // An answer built by appending may hold up to twice its size; a slow
    // reader keeps it for as long as it takes, so it is held at its size.
    if (r.corpo.capacity() > r.corpo.size() + r.corpo.size() / 8)
        r.corpo.shrink_to_fit();
    e.corpo = std::move(r.corpo);
    e.guardado = std::move(r.guardado);
    a_.quadro.ajustar(agenda_, e.reserva, e.memoria(), false);
    e.enviado = 0;
    e.status = r.status;
    e.fecharDepois = fechar;
    e.temSaida = true;
    e.provisoria = false;
}

void Canal::respostaTerminada()
{
    EmCurso& e = *p_;
    e.temSaida = false;
    if (e.provisoria) {
        e.provisoria = false;
        return;
    }
    registrar();
    if (e.naFila) {
        e.naFila = false;
        a_.quadro.retida(false);
    }
    e.corpo = std::string();
    e.guardado.reset();
    e.cabecalho.clear();
    a_.quadro.soltar(agenda_, e.reserva);
    agenda_.atendida();
    c_.jaAtendeu = true;
    // Idle only when nothing of another request has come.
    const bool nadaMais = pendentes().empty();
    if (nadaMais && !e.noBloco) {
        e.entrada = std::string();
        e.inicio = 0;
    }
    agenda_.esperarPedido(c_, nadaMais);
}

void Canal::registrar()
{
    const EmCurso& e = *p_;
    if (!a_.registro || e.status == 0)
        return;
    const PedidoLido& p = e.leitor->pedido();
    a_.registro->escrever(std::to_string(e.status) + ' ' + (p.metodo.empty() ? "-" : escaparParaRegistro(p.metodo))
                          + ' ' + escaparParaRegistro(p.alvo));
}

void Canal::aoFechar()
{
    if (!p_)
        return;
    EmCurso& e = *p_;
    if (e.temSaida && !e.provisoria)
        registrar();
    if (e.naFila) {
        e.naFila = false;
        a_.quadro.retida(false);
    }
    if (e.aguardando) {
        e.aguardando = false;
        a_.quadro.aguardando(false);
    }
    a_.quadro.soltar(agenda_, e.reserva);
    if (e.corpoReservado > 0) {
        a_.quadro.soltarCorpo(e.corpoReservado);
        e.corpoReservado = 0;
    }
}

}  // namespace servidor
