#include "server/http/servidor_http.h"

#include "server/http/atender.h"
#include "server/http/registro.h"

#include <microhttpd.h>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace servidor {

namespace {

using Relogio = std::chrono::steady_clock;

constexpr const char* tipoDoCorpo = "text/plain; charset=utf-8";

std::int64_t agora()
{
    return Relogio::now().time_since_epoch().count();
}

std::int64_t emTiques(std::chrono::milliseconds d)
{
    return std::chrono::duration_cast<Relogio::duration>(d).count();
}

// A client that has sent its end while a head was still awaited gets this
// long for the HTTP layer to take up what came before the end.
constexpr auto carenciaDoFim = std::chrono::milliseconds(100);

// One client connection, from its accept to its close.
struct Conexao final {
    int fd = -1;
    std::uint64_t numero = 0;
    std::int64_t clienteTerminouEm = 0;  // under the registry's lock
    // Since when a request head is awaited (steady-clock ticks); 0 from the
    // end of the head to the end of the answer.
    std::atomic<std::int64_t> esperaDesde{0};
    std::atomic<bool> pedidoEmCurso{false};  // request line read, answer not yet all sent
    std::atomic<bool> jaAtendeu{false};
    bool cortada = false;  // shut down by the watchdog; under the registry's lock

    // Touched only by the thread that serves the connection.
    std::string alvo;
    std::string metodo;
    std::size_t corpo = 0;
    bool cabecalhoLido = false;
    int status = 0;
};

// What the head says of a body.
struct Cabecalhos final {
    int contentLength = 0;
    std::uint64_t tamanho = 0;
    int transferEncoding = 0;
    bool soChunked = true;
};

MHD_Result contarCabecalho(void* cls, MHD_ValueKind, const char* nome, const char* valor)
{
    auto& c = *static_cast<Cabecalhos*>(cls);
    if (::strcasecmp(nome, MHD_HTTP_HEADER_CONTENT_LENGTH) == 0) {
        ++c.contentLength;
        // Already checked to be digits by the HTTP layer; a huge one saturates.
        c.tamanho = std::strtoull(valor ? valor : "0", nullptr, 10);
    } else if (::strcasecmp(nome, MHD_HTTP_HEADER_TRANSFER_ENCODING) == 0) {
        ++c.transferEncoding;
        c.soChunked = c.soChunked && valor && ::strcasecmp(valor, "chunked") == 0;
    }
    return MHD_YES;
}

void liberarCorpo(void* corpo)
{
    delete static_cast<std::string*>(corpo);
}

}  // namespace

struct ServidorHttp::Interno final {
    const AcervoServido& acervo;
    Registro* registro;
    LimitesHttp limites;
    MHD_Daemon* daemon = nullptr;
    int escuta = -1;
    std::atomic<bool> parando = false;

    mutable std::mutex trava;  // the registry and the counts
    // By number, not by address: the watchdog's events name connections that may be gone.
    std::unordered_map<std::uint64_t, Conexao*> conexoes;
    std::uint64_t ultimoNumero = 0;
    unsigned cortadasAbertas = 0;  // cut, and not yet closed by their thread
    ContagemHttp contagem;

    // The watchdog: its own epoll set, where each connection reports its
    // client's end of sending, and an eventfd that wakes it to stop.
    std::thread vigia;
    int epollVigia = -1;
    int acordarVigia = -1;
    std::atomic<bool> fimVigia = false;

    Interno(const AcervoServido& a, Registro* r, LimitesHttp l) : acervo(a), registro(r), limites(l)
    {
        epollVigia = ::epoll_create1(EPOLL_CLOEXEC);
        acordarVigia = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u64 = 0;  // no connection has number 0
        ::epoll_ctl(epollVigia, EPOLL_CTL_ADD, acordarVigia, &e);
    }

    ~Interno()
    {
        ::close(acordarVigia);
        ::close(epollVigia);
    }

    unsigned vivas() const { return unsigned(conexoes.size()) - cortadasAbertas; }

    // Shutting down is safe from any thread: the connection's own thread sees
    // the end and closes it. Called under `trava`, which its close waits for.
    void cortar(Conexao& c)
    {
        ::shutdown(c.fd, SHUT_RDWR);
        c.cortada = true;
        ++cortadasAbertas;
    }

    static bool ociosa(const Conexao& c)
    {
        return !c.cortada && c.jaAtendeu && !c.pedidoEmCurso && c.esperaDesde != 0;
    }

    // Cuts up to `quantas` connections that sit between requests, the longest idle first.
    unsigned fecharOciosas(unsigned quantas)
    {
        std::vector<Conexao*> candidatas;
        for (const auto& [numero, c] : conexoes)
            if (ociosa(*c))
                candidatas.push_back(c);
        quantas = std::min<unsigned>(quantas, unsigned(candidatas.size()));
        std::partial_sort(candidatas.begin(), candidatas.begin() + quantas, candidatas.end(),
                          [](const Conexao* a, const Conexao* b) { return a->esperaDesde < b->esperaDesde; });
        for (unsigned i = 0; i < quantas; ++i)
            cortar(*candidatas[i]);
        contagem.ociosasFechadas += quantas;
        return quantas;
    }

    // The connection that has waited longest for a head it has not had.
    bool fecharMaisAntigaSemCabecalho()
    {
        Conexao* maisAntiga = nullptr;
        for (const auto& [numero, c] : conexoes) {
            const std::int64_t desde = c->esperaDesde;
            if (!c->cortada && desde != 0 && (!maisAntiga || desde < maisAntiga->esperaDesde))
                maisAntiga = c;
        }
        if (!maisAntiga)
            return false;
        cortar(*maisAntiga);
        ++contagem.ociosasFechadas;
        return true;
    }

    // At the limit a newcomer takes the place of an idle connection, or of the
    // slowest head; it is refused only when every connection is at work.
    MHD_Result aceitar()
    {
        const std::lock_guard guarda(trava);
        if (vivas() < limites.conexoes || fecharOciosas(1) == 1 || fecharMaisAntigaSemCabecalho())
            return MHD_YES;
        ++contagem.recusadasNoLimite;
        return MHD_NO;
    }

    void vigiar()
    {
        const auto passo = std::clamp(limites.prazoCabecalho / 8, std::chrono::milliseconds(10),
                                      std::chrono::milliseconds(50));
        const std::int64_t prazo = emTiques(limites.prazoCabecalho), carencia = emTiques(carenciaDoFim);
        epoll_event eventos[64];
        while (!fimVigia) {
            int n = ::epoll_wait(epollVigia, eventos, 64, int(passo.count()));
            if (n < 0) {  // no epoll set (out of descriptors): the deadlines still hold
                n = 0;
                std::this_thread::sleep_for(passo);
            }
            const std::lock_guard guarda(trava);
            const std::int64_t t = agora();
            for (int i = 0; i < n; ++i)
                if (const auto c = conexoes.find(eventos[i].data.u64); c != conexoes.end())
                    c->second->clienteTerminouEm = t;
            for (const auto& [numero, c] : conexoes) {
                const std::int64_t desde = c->esperaDesde;
                if (c->cortada || desde == 0)
                    continue;
                if (desde < t - prazo) {
                    cortar(*c);
                    ++contagem.cortadasPorPrazo;
                } else if (c->clienteTerminouEm > desde && c->clienteTerminouEm < t - carencia) {
                    // The client ended its sending while this head was awaited, and
                    // will send nothing more: the head can never be whole. (An end
                    // that came before, behind pipelined requests, does not count.)
                    cortar(*c);
                }
            }
            // Near the limit, room is made ahead of the next newcomers.
            const unsigned alto = limites.conexoes - limites.conexoes / 10;
            if (vivas() > alto)
                fecharOciosas(vivas() - alto);
        }
    }

    void conectou(MHD_Connection* mhd, void** contexto)
    {
        auto* c = new Conexao;
        if (const MHD_ConnectionInfo* i = MHD_get_connection_info(mhd, MHD_CONNECTION_INFO_CONNECTION_FD))
            c->fd = i->connect_fd;
        c->esperaDesde = agora();
        *contexto = c;
        const std::lock_guard guarda(trava);
        c->numero = ++ultimoNumero;
        conexoes.emplace(c->numero, c);
        epoll_event e{};
        e.events = EPOLLRDHUP | EPOLLET;
        e.data.u64 = c->numero;
        ::epoll_ctl(epollVigia, EPOLL_CTL_ADD, c->fd, &e);
    }

    void fechou(void** contexto)
    {
        auto* c = static_cast<Conexao*>(*contexto);
        if (!c)
            return;
        {
            // Before its socket is closed: the number may not be taken for another.
            const std::lock_guard guarda(trava);
            ::epoll_ctl(epollVigia, EPOLL_CTL_DEL, c->fd, nullptr);
            conexoes.erase(c->numero);
            if (c->cortada)
                --cortadasAbertas;
        }
        delete c;
        *contexto = nullptr;
    }

    static Conexao* daConexao(MHD_Connection* mhd)
    {
        const MHD_ConnectionInfo* i = MHD_get_connection_info(mhd, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return i ? static_cast<Conexao*>(i->socket_context) : nullptr;
    }

    // The raw target, before the HTTP layer decodes it: an encoded "&" must stay one.
    static void* alvoLido(MHD_Connection* mhd, const char* alvo)
    {
        Conexao* c = daConexao(mhd);
        if (!c)
            return nullptr;
        c->alvo = alvo;
        c->metodo.clear();
        c->corpo = 0;
        c->cabecalhoLido = false;
        c->status = 0;
        c->pedidoEmCurso = true;
        return c;
    }

    MHD_Result responder(MHD_Connection* mhd, Conexao& c, int status, std::string corpo, bool fechar)
    {
        auto* texto = new std::string(std::move(corpo));
        MHD_Response* r =
            MHD_create_response_from_buffer_with_free_callback_cls(texto->size(), texto->data(), liberarCorpo, texto);
        if (!r) {
            delete texto;
            return MHD_NO;
        }
        MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, tipoDoCorpo);
        // When stopping, a kept connection is let go after its answer.
        if (fechar || parando)
            MHD_add_response_header(r, MHD_HTTP_HEADER_CONNECTION, "close");
        c.status = status;
        const MHD_Result q = MHD_queue_response(mhd, unsigned(status), r);
        MHD_destroy_response(r);
        return q;
    }

    // Called once the head is whole, then for each piece of a body, then
    // once more at its end; the answer waits for that end, so a body is read
    // off the connection before the next request is. A refusal of the head
    // closes the connection after it: what follows is left unread. A body
    // that grows past its bound midway cannot be answered any more, only cut.
    MHD_Result pedido(MHD_Connection* mhd, const char* metodo, std::size_t* tamanhoDoPedaco, void** contexto)
    {
        auto* c = static_cast<Conexao*>(*contexto);
        if (!c)
            return MHD_NO;
        if (!c->cabecalhoLido) {
            c->cabecalhoLido = true;
            c->esperaDesde = 0;
            c->metodo = metodo;
            if (c->metodo != MHD_HTTP_METHOD_GET && c->metodo != MHD_HTTP_METHOD_HEAD)
                return responder(mhd, *c, 400, corpoDeErro("só GET é atendido"), true);
            Cabecalhos h;
            MHD_get_connection_values(mhd, MHD_HEADER_KIND, contarCabecalho, &h);
            // Two lengths, or a length beside chunks, could be read two ways.
            if (h.contentLength > 1 || (h.contentLength == 1 && h.transferEncoding > 0))
                return responder(mhd, *c, 400, corpoDeErro("tamanho do corpo ambíguo"), true);
            if (h.transferEncoding > 1 || !h.soChunked)
                return responder(mhd, *c, 501, corpoDeErro("Transfer-Encoding desconhecido"), true);
            if (h.tamanho > limites.corpoMaximo)
                return responder(mhd, *c, 413, corpoDeErro("corpo longo demais"), true);
            return MHD_YES;
        }
        if (*tamanhoDoPedaco > 0) {
            c->corpo += *tamanhoDoPedaco;
            *tamanhoDoPedaco = 0;
            return c->corpo > limites.corpoMaximo ? MHD_NO : MHD_YES;
        }
        if (c->alvo.size() > limites.alvoMaximo)
            return responder(mhd, *c, 414, corpoDeErro("endereço longo demais"), false);
        const std::shared_ptr<const Acervo> atual = acervo.atual();
        Resposta r = atender(*atual, c->alvo);
        return responder(mhd, *c, r.status, std::move(r.corpo), false);
    }

    void concluiu(MHD_Connection* mhd, void** contexto)
    {
        auto* c = static_cast<Conexao*>(*contexto);
        if (!c)
            return;
        int status = c->status;
        if (status == 0)  // refused by the HTTP layer itself
            if (const MHD_ConnectionInfo* i = MHD_get_connection_info(mhd, MHD_CONNECTION_INFO_HTTP_STATUS))
                status = int(i->http_status);
        if (registro && status != 0)
            registro->escrever(std::to_string(status) + ' ' + (c->metodo.empty() ? "-" : escaparParaRegistro(c->metodo))
                               + ' ' + escaparParaRegistro(c->alvo));
        c->alvo.clear();
        c->esperaDesde = agora();
        c->jaAtendeu = true;
        c->pedidoEmCurso = false;
        const std::lock_guard guarda(trava);
        ++contagem.atendidas;
    }

    unsigned emCurso() const
    {
        const std::lock_guard guarda(trava);
        return unsigned(std::count_if(conexoes.begin(), conexoes.end(), [](const auto& par) {
            return par.second->pedidoEmCurso && !par.second->cortada;
        }));
    }
};

ServidorHttp::ServidorHttp(const AcervoServido& acervo, Registro* registro, LimitesHttp limites)
    : d_(std::make_unique<Interno>(acervo, registro, limites))
{
}

ServidorHttp::~ServidorHttp()
{
    parar();
    if (d_->escuta >= 0)
        ::close(d_->escuta);
}

bool ServidorHttp::iniciar(int escuta)
{
    d_->escuta = escuta;
    const LimitesHttp& l = d_->limites;
    const unsigned fios = l.fios != 0 ? l.fios : std::clamp(std::thread::hardware_concurrency(), 2u, 64u);
    // Each thread of the pool gets its share of this; the real limit is ours, in aceitar().
    const unsigned limiteDaCamada = l.conexoes * fios + 64;
    const unsigned segundosOcioso = l.segundosOcioso;
    const unsigned porEndereco = l.conexoesPorEndereco;
    const std::size_t memoria = l.memoriaPorConexao;
    MHD_OptionItem opcoes[] = {
        {MHD_OPTION_LISTEN_SOCKET, escuta, nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, intptr_t(limiteDaCamada), nullptr},
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT, intptr_t(porEndereco), nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, intptr_t(segundosOcioso), nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, intptr_t(memoria), nullptr},
        {MHD_OPTION_THREAD_POOL_SIZE, intptr_t(fios), nullptr},
        {MHD_OPTION_END, 0, nullptr},
    };
    if (fios < 2)
        opcoes[5] = {MHD_OPTION_END, 0, nullptr};

    const auto aceitar = [](void* cls, const sockaddr*, socklen_t) { return static_cast<Interno*>(cls)->aceitar(); };
    const auto pedido = [](void* cls, MHD_Connection* c, const char*, const char* metodo, const char*, const char*,
                           std::size_t* tamanho, void** contexto) {
        return static_cast<Interno*>(cls)->pedido(c, metodo, tamanho, contexto);
    };
    const auto alvoLido = [](void*, const char* alvo, MHD_Connection* c) { return Interno::alvoLido(c, alvo); };
    const auto conexao = [](void* cls, MHD_Connection* c, void** contexto, MHD_ConnectionNotificationCode codigo) {
        if (codigo == MHD_CONNECTION_NOTIFY_STARTED)
            static_cast<Interno*>(cls)->conectou(c, contexto);
        else
            static_cast<Interno*>(cls)->fechou(contexto);
    };
    const auto concluiu = [](void* cls, MHD_Connection* c, void** contexto, MHD_RequestTerminationCode) {
        static_cast<Interno*>(cls)->concluiu(c, contexto);
    };
    using Aceitar = MHD_Result (*)(void*, const sockaddr*, socklen_t);
    using Pedido = MHD_Result (*)(void*, MHD_Connection*, const char*, const char*, const char*, const char*,
                                  std::size_t*, void**);
    using AlvoLido = void* (*)(void*, const char*, MHD_Connection*);
    using NaConexao = void (*)(void*, MHD_Connection*, void**, MHD_ConnectionNotificationCode);
    using Concluiu = void (*)(void*, MHD_Connection*, void**, MHD_RequestTerminationCode);

    d_->daemon = MHD_start_daemon(
        MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ITC, 0, Aceitar(aceitar), d_.get(), Pedido(pedido), d_.get(),
        MHD_OPTION_ARRAY, opcoes, MHD_OPTION_URI_LOG_CALLBACK, AlvoLido(alvoLido), d_.get(),
        MHD_OPTION_NOTIFY_CONNECTION, NaConexao(conexao), d_.get(), MHD_OPTION_NOTIFY_COMPLETED,
        Concluiu(concluiu), d_.get(), MHD_OPTION_END);
    if (!d_->daemon)
        return false;
    d_->vigia = std::thread([this] { d_->vigiar(); });
    return true;
}

void ServidorHttp::parar(std::chrono::milliseconds prazo)
{
    if (!d_->daemon)
        return;
    d_->parando = true;
    MHD_quiesce_daemon(d_->daemon);
    const auto fim = Relogio::now() + prazo;
    while (Relogio::now() < fim && d_->emCurso() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    d_->fimVigia = true;
    const std::uint64_t um = 1;
    [[maybe_unused]] const auto escrito = ::write(d_->acordarVigia, &um, sizeof um);
    d_->vigia.join();
    MHD_stop_daemon(d_->daemon);
    d_->daemon = nullptr;
    // Only now: the pool's threads may still have been polling it.
    if (d_->escuta >= 0) {
        ::close(d_->escuta);
        d_->escuta = -1;
    }
}

ContagemHttp ServidorHttp::contagem() const
{
    const std::lock_guard guarda(d_->trava);
    ContagemHttp c = d_->contagem;
    c.abertas = d_->vivas();
    return c;
}

}  // namespace servidor
