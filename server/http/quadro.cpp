#include "server/http/quadro.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace servidor {

namespace {

using Relogio = std::chrono::steady_clock;

std::int64_t emTiques(std::chrono::milliseconds d)
{
    return std::chrono::duration_cast<Relogio::duration>(d).count();
}

// A client that has sent its end while a request was still awaited gets
// this long for the HTTP layer to take up what came before the end.
constexpr auto carenciaDoFim = std::chrono::milliseconds(100);

bool ociosa(const Conexao& c)
{
    return !c.cortada && c.jaAtendeu && !c.pedidoEmCurso && c.esperaDesde != 0;
}

// Up to `quantas` of those that `entra` picks, the smallest key first.
template <class Entra, class Chave>
std::vector<Conexao*> escolher(const std::unordered_map<std::uint64_t, Conexao*>& conexoes, unsigned quantas,
                               Entra entra, Chave chave)
{
    std::vector<Conexao*> candidatas;
    for (const auto& [numero, c] : conexoes)
        if (!c->cortada && entra(*c))
            candidatas.push_back(c);
    quantas = std::min<unsigned>(quantas, unsigned(candidatas.size()));
    std::partial_sort(candidatas.begin(), candidatas.begin() + quantas, candidatas.end(),
                      [&](const Conexao* a, const Conexao* b) { return chave(*a) < chave(*b); });
    candidatas.resize(quantas);
    return candidatas;
}

}  // namespace

Quadro::Quadro(const LimitesHttp& limites) : limites_(limites)
{
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    acordar_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.u64 = 0;  // no connection has number 0
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, acordar_, &e);
}

Quadro::~Quadro()
{
    pararVigia();
    ::close(acordar_);
    ::close(epoll_);
}

std::int64_t Quadro::agora()
{
    return Relogio::now().time_since_epoch().count();
}

void Quadro::iniciarVigia()
{
    vigia_ = std::thread([this] { vigiar(); });
}

void Quadro::pararVigia()
{
    if (!vigia_.joinable())
        return;
    fim_ = true;
    const std::uint64_t um = 1;
    [[maybe_unused]] const auto escrito = ::write(acordar_, &um, sizeof um);
    vigia_.join();
}

// The HTTP layer owns the socket; shutting it down from here is safe only
// because the layer reports a connection's close (saiu(), which takes this
// lock) before it closes the descriptor: while the connection is in the
// table, its descriptor is still its own. Its thread then sees the end.
void Quadro::cortar(Conexao& c)
{
    ::shutdown(c.fd, SHUT_RDWR);
    c.cortada = true;
    ++cortadasAbertas_;
}

// Those that sit between requests, the longest idle first.
unsigned Quadro::fecharOciosas(unsigned quantas)
{
    const auto escolhidas =
        escolher(conexoes_, quantas, ociosa, [](const Conexao& c) { return std::int64_t(c.esperaDesde); });
    for (Conexao* c : escolhidas)
        cortar(*c);
    contagem_.ociosasFechadas += escolhidas.size();
    return unsigned(escolhidas.size());
}

// Those whose request, head or body, is not yet whole, the oldest first.
unsigned Quadro::fecharInacabadas(unsigned quantas)
{
    const auto escolhidas = escolher(
        conexoes_, quantas, [](const Conexao& c) { return c.esperaDesde != 0; },
        [](const Conexao& c) { return std::int64_t(c.esperaDesde); });
    for (Conexao* c : escolhidas)
        cortar(*c);
    contagem_.ociosasFechadas += escolhidas.size();
    return unsigned(escolhidas.size());
}

// Past the cap on answers held, those that have held theirs longest go.
void Quadro::fecharLeitoresLentos()
{
    std::size_t retido = 0;
    unsigned comResposta = 0;
    for (const auto& [numero, c] : conexoes_)
        if (!c->cortada && c->respostaRetida > 0) {
            retido += c->respostaRetida;
            ++comResposta;
        }
    if (retido <= limites_.retidoMaximo)
        return;
    const auto lentas = escolher(
        conexoes_, comResposta, [](const Conexao& c) { return c.respostaRetida > 0; },
        [](const Conexao& c) { return c.respostaDesde; });
    for (Conexao* c : lentas) {
        if (retido <= limites_.retidoMaximo)
            break;
        retido -= c->respostaRetida;
        cortar(*c);
        ++contagem_.leitoresLentos;
    }
}

bool Quadro::aceitar()
{
    const std::lock_guard guarda(trava_);
    if (vivas() < limites_.conexoes || fecharOciosas(1) == 1 || fecharInacabadas(1) == 1)
        return true;
    ++contagem_.recusadasNoLimite;
    return false;
}

void Quadro::rondar(std::int64_t t)
{
    const std::int64_t prazo = emTiques(limites_.prazoPedido), carencia = emTiques(carenciaDoFim);
    for (const auto& [numero, c] : conexoes_) {
        const std::int64_t desde = c->esperaDesde;
        if (c->cortada || desde == 0)
            continue;
        if (desde < t - prazo) {
            cortar(*c);
            ++contagem_.cortadasPorPrazo;
        } else if (c->clienteTerminouEm > desde && c->clienteTerminouEm < t - carencia) {
            // The client ended its sending while this request was awaited, and
            // will send nothing more: it can never be whole. (An end that came
            // before, behind pipelined requests, does not count.)
            cortar(*c);
        }
    }
    fecharLeitoresLentos();
    // Near the limit, room is made ahead of the next newcomers.
    const unsigned alto = unsigned(std::uint64_t(limites_.conexoes) * limites_.percentualCheio / 100);
    if (vivas() > alto)
        fecharOciosas(vivas() - alto);
}

void Quadro::vigiar()
{
    const auto passo =
        std::clamp(limites_.prazoPedido / 8, std::chrono::milliseconds(10), std::chrono::milliseconds(50));
    epoll_event eventos[64];
    while (!fim_) {
        int n = ::epoll_wait(epoll_, eventos, 64, int(passo.count()));
        if (n < 0) {  // no epoll set (out of descriptors): the deadlines still hold
            n = 0;
            std::this_thread::sleep_for(passo);
        }
        const std::lock_guard guarda(trava_);
        const std::int64_t t = agora();
        for (int i = 0; i < n; ++i)
            if (const auto c = conexoes_.find(eventos[i].data.u64); c != conexoes_.end())
                c->second->clienteTerminouEm = t;
        rondar(t);
    }
}

void Quadro::entrou(Conexao& c)
{
    c.esperaDesde = agora();
    const std::lock_guard guarda(trava_);
    c.numero = ++ultimoNumero_;
    conexoes_.emplace(c.numero, &c);
    epoll_event e{};
    e.events = EPOLLRDHUP | EPOLLET;
    e.data.u64 = c.numero;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, c.fd, &e);
}

void Quadro::saiu(Conexao& c)
{
    // The number may not be taken for another while the socket is still open.
    const std::lock_guard guarda(trava_);
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
    conexoes_.erase(c.numero);
    if (c.cortada)
        --cortadasAbertas_;
}

void Quadro::respostaNaFila(Conexao& c, std::size_t bytes)
{
    retido_ += bytes;
    const std::lock_guard guarda(trava_);
    c.respostaDesde = agora();
    c.respostaRetida = bytes;
}

void Quadro::respostaEnviada(Conexao& c)
{
    const std::lock_guard guarda(trava_);
    c.respostaDesde = 0;
    c.respostaRetida = 0;
    ++contagem_.atendidas;
}

void Quadro::liberado(std::size_t bytes)
{
    retido_ -= bytes;
}

unsigned Quadro::emCurso() const
{
    const std::lock_guard guarda(trava_);
    return unsigned(std::count_if(conexoes_.begin(), conexoes_.end(), [](const auto& par) {
        return par.second->pedidoEmCurso && !par.second->cortada;
    }));
}

ContagemHttp Quadro::contagem() const
{
    const std::lock_guard guarda(trava_);
    ContagemHttp c = contagem_;
    c.abertas = vivas();
    c.retido = retido_;
    return c;
}

}  // namespace servidor
