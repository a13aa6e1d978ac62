#include "server/http/servidor_http.h"

#include "server/http/atender.h"
#include "server/http/enquadramento.h"
#include "server/http/registro.h"
#include "server/http/resposta_http.h"

#include <microhttpd.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace servidor {

namespace {

MHD_Result juntarCabecalho(void* cls, MHD_ValueKind, const char* nome, const char* valor)
{
    static_cast<std::vector<Cabecalho>*>(cls)->emplace_back(nome ? nome : "", valor ? valor : "");
    return MHD_YES;
}

unsigned fiosDe(const LimitesHttp& l)
{
    return l.fios != 0 ? l.fios : std::clamp(std::thread::hardware_concurrency(), 2u, 64u);
}

// libmicrohttpd's options from the limits, one entry each.
std::vector<MHD_OptionItem> opcoesDaCamada(const LimitesHttp& l, int escuta)
{
    const unsigned fios = fiosDe(l);
    std::vector<MHD_OptionItem> opcoes;
    const auto por = [&](MHD_OPTION opcao, std::uint64_t valor) { opcoes.push_back({opcao, intptr_t(valor), nullptr}); };
    por(MHD_OPTION_LISTEN_SOCKET, unsigned(escuta));
    // Each thread of the pool gets its share of this; the real limit is ours, in Quadro::aceitar().
    por(MHD_OPTION_CONNECTION_LIMIT, std::uint64_t(l.conexoes) * fios + 64);
    por(MHD_OPTION_PER_IP_CONNECTION_LIMIT, l.conexoesPorEndereco);
    por(MHD_OPTION_CONNECTION_TIMEOUT, l.segundosOcioso);
    por(MHD_OPTION_CONNECTION_MEMORY_LIMIT, l.memoriaPorConexao);
    if (fios >= 2)
        por(MHD_OPTION_THREAD_POOL_SIZE, fios);
    por(MHD_OPTION_END, 0);
    return opcoes;
}

}  // namespace

// The callbacks of libmicrohttpd, each on the thread that serves its connection.
struct ServidorHttp::Interno final {
    const AcervoServido& acervo;
    Registro* registro;
    LimitesHttp limites;
    Quadro quadro;
    MHD_Daemon* daemon = nullptr;
    int escuta = -1;
    std::atomic<bool> parando = false;

    Interno(const AcervoServido& a, Registro* r, LimitesHttp l) : acervo(a), registro(r), limites(l), quadro(l) {}

    void conectou(MHD_Connection* mhd, void** contexto)
    {
        auto* c = new Conexao;
        if (const MHD_ConnectionInfo* i = MHD_get_connection_info(mhd, MHD_CONNECTION_INFO_CONNECTION_FD))
            c->fd = i->connect_fd;
        *contexto = c;
        quadro.entrou(*c);
    }

    void fechou(void** contexto)
    {
        auto* c = static_cast<Conexao*>(*contexto);
        if (!c)
            return;
        quadro.saiu(*c);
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
        c->corpoDemais = false;
        c->status = 0;
        c->pedidoEmCurso = true;
        return c;
    }

    MHD_Result responder(MHD_Connection* mhd, Conexao& c, int status, std::string corpo, bool fechar)
    {
        // When stopping, a kept connection is let go after its answer.
        return servidor::responder(mhd, quadro, c, status, std::move(corpo), fechar || parando);
    }

    // A refusal of the head closes the connection after it: what follows is left unread.
    MHD_Result cabecaLida(MHD_Connection* mhd, Conexao& c, const char* metodo, const char* versao)
    {
        c.cabecalhoLido = true;
        c.metodo = metodo;
        if (c.metodo != MHD_HTTP_METHOD_GET && c.metodo != MHD_HTTP_METHOD_HEAD)
            return responder(mhd, c, 400, corpoDeErro("só GET é atendido"), true);
        std::vector<Cabecalho> cabecalhos;
        MHD_get_connection_values(mhd, MHD_HEADER_KIND, juntarCabecalho, &cabecalhos);
        // HTTP/1.0 had no Host to send; every later version must.
        const bool http11 = !versao || std::strcmp(versao, MHD_HTTP_VERSION_1_0) != 0;
        if (const auto recusa = conferirCabecalhos(cabecalhos, http11, limites.corpoMaximo))
            return responder(mhd, c, recusa->status, corpoDeErro(recusa->motivo), true);
        return MHD_YES;
    }

    MHD_Result pedidoInteiro(MHD_Connection* mhd, Conexao& c)
    {
        c.esperaDesde = 0;
        if (c.corpoDemais)
            return responder(mhd, c, 413, corpoDeErro("corpo longo demais"), true);
        if (c.alvo.size() > limites.alvoMaximo)
            return responder(mhd, c, 414, corpoDeErro("endereço longo demais"), false);
        // A target refused for its bytes leaves the connection to serve the next request.
        const auto alvo = alvoDeOrigem(c.alvo);
        if (const Erro* e = std::get_if<Erro>(&alvo))
            return responder(mhd, c, 400, corpoDeErro(e->motivo), false);
        const std::shared_ptr<const Acervo> atual = acervo.atual();
        Resposta r = atender(*atual, std::get<std::string_view>(alvo));
        return responder(mhd, c, r.status, std::move(r.corpo), false);
    }

    // Called once the head is whole, then for each piece of a body, then
    // once more at its end; the answer waits for that end, so a body is read
    // off the connection before the next request is. The request's deadline
    // runs until then. A body past its bound is read to its end and set
    // aside, then refused: the HTTP layer takes no answer while one comes.
    MHD_Result pedido(MHD_Connection* mhd, const char* metodo, const char* versao, std::size_t* tamanhoDoPedaco,
                      void** contexto)
    {
        auto* c = static_cast<Conexao*>(*contexto);
        if (!c)
            return MHD_NO;
        if (!c->cabecalhoLido)
            return cabecaLida(mhd, *c, metodo, versao);
        if (*tamanhoDoPedaco == 0)
            return pedidoInteiro(mhd, *c);
        c->corpo += *tamanhoDoPedaco;
        *tamanhoDoPedaco = 0;
        c->corpoDemais = c->corpo > limites.corpoMaximo;
        return MHD_YES;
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
        c->esperaDesde = Quadro::agora();
        c->jaAtendeu = true;
        c->pedidoEmCurso = false;
        quadro.respostaEnviada(*c);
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
    const std::vector<MHD_OptionItem> opcoes = opcoesDaCamada(d_->limites, escuta);

    const auto aceitar = [](void* cls, const sockaddr*, socklen_t) {
        return static_cast<Interno*>(cls)->quadro.aceitar() ? MHD_YES : MHD_NO;
    };
    const auto pedido = [](void* cls, MHD_Connection* c, const char*, const char* metodo, const char* versao,
                           const char*, std::size_t* tamanho, void** contexto) {
        return static_cast<Interno*>(cls)->pedido(c, metodo, versao, tamanho, contexto);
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
        MHD_OPTION_ARRAY, opcoes.data(), MHD_OPTION_URI_LOG_CALLBACK, AlvoLido(alvoLido), d_.get(),
        MHD_OPTION_NOTIFY_CONNECTION, NaConexao(conexao), d_.get(), MHD_OPTION_NOTIFY_COMPLETED,
        Concluiu(concluiu), d_.get(), MHD_OPTION_END);
    if (!d_->daemon)
        return false;
    d_->quadro.iniciarVigia();
    return true;
}

void ServidorHttp::parar(std::chrono::milliseconds prazo)
{
    if (!d_->daemon)
        return;
    d_->parando = true;
    MHD_quiesce_daemon(d_->daemon);
    const auto fim = std::chrono::steady_clock::now() + prazo;
    while (std::chrono::steady_clock::now() < fim && d_->quadro.emCurso() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    d_->quadro.pararVigia();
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
    return d_->quadro.contagem();
}

}  // namespace servidor
