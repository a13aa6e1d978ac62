#include "server/http/quadro.h"

#include <sys/socket.h>

#include <algorithm>
#include <vector>

namespace servidor {

namespace {

using Relogio = std::chrono::steady_clock;

std::int64_t emTiques(std::chrono::milliseconds d)
{
    return std::chrono::duration_cast<Relogio::duration>(d).count();
}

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

Quadro::Quadro(const LimitesHttp& limites) : limites_(limites) {}

Quadro::~Quadro()
{
    pararVigia();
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
    {
        const std::lock_guard guarda(travaDoFim_);
        fim_ = true;
    }
    acordar_.notify_all();
    vigia_.join();
}

// The connection's thread owns the socket; shutting it down from here is
// safe only because that thread reports the close (saiu(), which takes this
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

bool Quadro::aceitar(Conexao& c)
{
    c.esperaDesde = agora();
    const std::lock_guard guarda(trava_);
    unsigned& doEndereco = porEndereco_[c.endereco];
    if (limites_.conexoesPorEndereco != 0 && doEndereco >= limites_.conexoesPorEndereco)
        return false;
    if (vivas() >= limites_.conexoes && fecharOciosas(1) == 0 && fecharInacabadas(1) == 0) {
        ++contagem_.recusadasNoLimite;
        return false;
    }
    ++doEndereco;
    c.numero = ++ultimoNumero_;
    conexoes_.emplace(c.numero, &c);
    return true;
}

void Quadro::rondar(std::int64_t t)
{
    const std::int64_t prazo = emTiques(limites_.prazoPedido);
    const std::int64_t silencio = emTiques(std::chrono::seconds(limites_.segundosOcioso));
    for (const auto& [numero, c] : conexoes_) {
        if (c->cortada)
            continue;
        const std::int64_t desde = c->esperaDesde;
        // A request not whole in time, or an answer its reader has not taken
        // a byte of for as long.
        if ((desde != 0 && desde < t - prazo) || (c->respostaDesde != 0 && c->progressoEm < t - silencio)) {
            cortar(*c);
            ++contagem_.cortadasPorPrazo;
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
    std::unique_lock fim(travaDoFim_);
    while (!acordar_.wait_for(fim, passo, [this] { return fim_; })) {
        const std::lock_guard guarda(trava_);
        rondar(agora());
    }
}

void Quadro::saiu(Conexao& c)
{
    // The number may not be taken for another while the socket is still open.
    const std::lock_guard guarda(trava_);
    conexoes_.erase(c.numero);
    if (const auto e = porEndereco_.find(c.endereco); e != porEndereco_.end() && --e->second == 0)
        porEndereco_.erase(e);
    if (c.cortada)
        --cortadasAbertas_;
    retido_ -= c.respostaRetida;
    c.respostaRetida = 0;
}

void Quadro::respostaNaFila(Conexao& c, std::size_t bytes)
{
    retido_ += bytes;
    c.progressoEm = agora();
    const std::lock_guard guarda(trava_);
    c.respostaDesde = agora();
    c.respostaRetida = bytes;
}

void Quadro::respostaSaiu(Conexao& c)
{
    const std::lock_guard guarda(trava_);
    retido_ -= c.respostaRetida;
    c.respostaDesde = 0;
    c.respostaRetida = 0;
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
    c.atendidas = atendidas_;
    return c;
}

}  // namespace servidor
