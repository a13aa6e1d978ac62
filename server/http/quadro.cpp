#include "server/http/quadro.h"

#include <malloc.h>

#include <algorithm>
#include <limits>

namespace servidor {

namespace {

constexpr std::int64_t nenhuma = std::numeric_limits<std::int64_t>::max();

// Closes a thread may owe before the next go elsewhere.
constexpr unsigned fechosPorFio = 2;

// Answers held past this much, then let go, leave the allocator with pages
// no one uses: once almost nothing is held, they go back to the system.
constexpr std::size_t muitoRetido = std::size_t(32) << 20;
constexpr std::size_t quaseNada = std::size_t(8) << 20;
constexpr std::size_t nada = std::size_t(512) << 10;

}  // namespace

Quadro::Quadro(const LimitesHttp& limites) : limites_(limites) {}

void Quadro::inscrever(Agenda& agenda)
{
    agendas_.push_back(&agenda);
}

// Of the threads, the one whose oldest of that kind waits longest. A thread
// already asked for several closes it has not yet made is passed over while
// another has one: its head is not what it will be after them, and a flood
// would otherwise give all the closing to one thread while the others wait.
Agenda* Quadro::maisAntiga(Vitima v, const Agenda* fora) const
{
    Agenda* escolhida = nullptr;
    Agenda* ocupada = nullptr;
    std::int64_t menor = nenhuma, menorOcupada = nenhuma;
    for (Agenda* a : agendas_) {
        const std::int64_t k = a->chave(v);
        if (a == fora || k == nenhuma)
            continue;
        if (v != Vitima::retida && a->porFechar() >= fechosPorFio) {
            if (k < menorOcupada) {
                menorOcupada = k;
                ocupada = a;
            }
        } else if (k < menor) {
            menor = k;
            escolhida = a;
        }
    }
    return escolhida ? escolhida : ocupada;
}

// Asks the thread that holds the oldest of that kind to close it. One that
// gives its place to a newcomer stops counting from now on; one let go
// ahead of the next newcomers counts until it is closed, since it may find
// none to close.
bool Quadro::condenar(Vitima v, const Agenda* daqui)
{
    Agenda* a = maisAntiga(Vitima::ociosa);
    if (!a && v == Vitima::qualquer)
        a = maisAntiga(Vitima::qualquer);
    if (!a)
        return false;
    if (v == Vitima::qualquer)
        vivas_.fetch_sub(1);
    porFechar_.fetch_add(1);
    a->condenar(v, a == daqui);
    return true;
}

bool Quadro::muitasPorFechar() const
{
    return porFechar_.load(std::memory_order_relaxed) >= int(2 * agendas_.size());
}

Quadro::Fatia& Quadro::fatiaDe(const std::string& endereco)
{
    return fatias_[std::hash<std::string>{}(endereco) % std::size(fatias_)];
}

Quadro::Entrada Quadro::aceitar(Conexao& c, const Agenda* daqui)
{
    Entrada entrada = Entrada::aceita;
    {
        Fatia& f = fatiaDe(c.endereco);
        const std::lock_guard guarda(f.trava);
        const auto e = f.porEndereco.find(c.endereco);
        if (limites_.conexoesPorEndereco != 0 && e != f.porEndereco.end() && e->second >= limites_.conexoesPorEndereco)
            return Entrada::recusada;
        if (vivas_.fetch_add(1) + 1 > int(limites_.conexoes)) {
            if (!condenar(Vitima::qualquer, daqui)) {
                vivas_.fetch_sub(1);
                recusadasNoLimite_.fetch_add(1, std::memory_order_relaxed);
                return Entrada::recusada;
            }
            entrada = Entrada::noLugarDeOutra;
        }
        if (e != f.porEndereco.end())
            ++e->second;
        else
            f.porEndereco.emplace(c.endereco, 1u);
    }
    // Near the limit, room is made ahead of the next newcomers.
    const unsigned alto = unsigned(std::uint64_t(limites_.conexoes) * limites_.percentualCheio / 100);
    if (vivas_.load() > int(alto))
        condenar(Vitima::ociosa, daqui);
    return entrada;
}

void Quadro::saiu(Conexao& c)
{
    {
        Fatia& f = fatiaDe(c.endereco);
        const std::lock_guard guarda(f.trava);
        if (const auto e = f.porEndereco.find(c.endereco); e != f.porEndereco.end() && --e->second == 0)
            f.porEndereco.erase(e);
    }
    if (!c.condenada)
        vivas_.fetch_sub(1);
}

void Quadro::devolver(Vitima v, const Agenda* de)
{
    // Several threads may pick the same one before it has closed anything:
    // what it cannot close goes to the next oldest elsewhere.
    if (v != Vitima::retida) {
        Agenda* a = maisAntiga(Vitima::ociosa, de);
        if (!a && v == Vitima::qualquer)
            a = maisAntiga(Vitima::qualquer, de);
        if (a) {
            a->condenar(v);
            return;
        }
    }
    if (v == Vitima::retida) {
        retidasCondenadas_.fetch_sub(1);
        acordarQuemAguarda();
    } else {
        if (v == Vitima::qualquer)
            vivas_.fetch_add(1);
        porFechar_.fetch_sub(1);
    }
}

void Quadro::fechadaParaEspaco(Vitima v)
{
    if (v == Vitima::retida) {
        leitoresLentos_.fetch_add(1, std::memory_order_relaxed);
        // Those who found a close under way asked for none: they try again now.
        retidasCondenadas_.fetch_sub(1);
        acordarQuemAguarda();
    } else {
        ociosasFechadas_.fetch_add(1, std::memory_order_relaxed);
        porFechar_.fetch_sub(1);
    }
}

void Quadro::acordarQuemAguarda()
{
    if (aguardando_.load() > 0)
        for (Agenda* a : agendas_)
            if (a->temAguardando())
                a->acordar();
}

// Room a thread takes from the total at once, far from the cap: a few
// answers' worth, and never a share of the cap that would matter.
std::size_t Quadro::lote() const
{
    return std::min(std::size_t(1) << 20, limites_.retidoMaximo / (8 * std::max<std::size_t>(1, agendas_.size())));
}

bool Quadro::reservar(Agenda& daqui, std::size_t& reserva)
{
    const std::size_t n = maior_.load(std::memory_order_relaxed);
    if (daqui.credito < n) {
        // What is missing, and far from the cap a lot's worth more.
        const std::size_t minimo = n - daqui.credito;
        const bool longe = retido_.load(std::memory_order_relaxed) < limites_.retidoMaximo / 2;
        std::size_t falta = longe ? std::max(n, lote()) - daqui.credito : minimo;
        std::size_t antes = retido_.fetch_add(falta);
        if (antes != 0 && antes + falta > limites_.retidoMaximo && falta > minimo) {
            retido_.fetch_sub(falta);
            falta = minimo;
            antes = retido_.fetch_add(falta);
        }
        if (antes != 0 && antes + falta > limites_.retidoMaximo) {
            retido_.fetch_sub(falta);
            // One answer asked to go at a time: each leaves room for several waiting.
            unsigned nenhumaEmCurso = 0;
            if (Agenda* a = maisAntiga(Vitima::retida);
                a && retidasCondenadas_.compare_exchange_strong(nenhumaEmCurso, 1u))
                a->condenar(Vitima::retida);
            return false;
        }
        daqui.credito += falta;
        const std::size_t agora = antes + falta;
        for (std::size_t p = pico_.load(std::memory_order_relaxed); agora > p;)
            if (pico_.compare_exchange_weak(p, agora, std::memory_order_relaxed))
                break;
        if (agora >= muitoRetido)
            aparar_.store(true, std::memory_order_relaxed);
    }
    daqui.credito -= n;
    daqui.publicarCredito();
    reserva = n;
    return true;
}

void Quadro::ajustar(Agenda& daqui, std::size_t& reserva, std::size_t bytes, bool exato)
{
    if (bytes > reserva) {
        const std::size_t falta = bytes - reserva;
        if (daqui.credito >= falta) {
            daqui.credito -= falta;
        } else {
            retido_.fetch_add(falta - daqui.credito);
            daqui.credito = 0;
        }
        reserva = bytes;
    } else if (exato && bytes < reserva) {
        daqui.credito += reserva - bytes;
        reserva = bytes;
    }
    daqui.publicarCredito();
    for (std::size_t m = maior_.load(std::memory_order_relaxed); bytes > m;)
        if (maior_.compare_exchange_weak(m, bytes, std::memory_order_relaxed))
            break;
}

void Quadro::soltar(Agenda& daqui, std::size_t& reserva)
{
    if (reserva == 0)
        return;
    daqui.credito += reserva;
    reserva = 0;
    // Near the cap, with requests waiting for room, or memory to give back
    // once it is gone, nothing is kept aside.
    const bool apertado = aguardando_.load(std::memory_order_relaxed) > 0
                          || retido_.load(std::memory_order_relaxed) >= limites_.retidoMaximo / 2
                          || aparar_.load(std::memory_order_relaxed) || apararDeNovo_.load(std::memory_order_relaxed);
    if (apertado)
        devolverCredito(daqui, 0);
    else if (daqui.credito > 2 * lote())
        devolverCredito(daqui, lote());
    daqui.publicarCredito();
}

void Quadro::devolverCredito(Agenda& daqui, std::size_t guardar)
{
    if (daqui.credito <= guardar)
        return;
    const std::size_t devolvido = daqui.credito - guardar;
    daqui.credito = guardar;
    const std::size_t depois = retido_.fetch_sub(devolvido) - devolvido;
    acordarQuemAguarda();
    // Twice: once most is gone, and again when the last of it is.
    if (depois <= quaseNada && aparar_.load(std::memory_order_relaxed) && aparar_.exchange(false)) {
        ::malloc_trim(0);
        apararDeNovo_.store(true);
    }
    if (depois <= nada && apararDeNovo_.load(std::memory_order_relaxed) && apararDeNovo_.exchange(false))
        ::malloc_trim(0);
}

bool Quadro::reservarCorpo(std::size_t bytes)
{
    const std::size_t antes = corpos_.fetch_add(bytes);
    if (antes != 0 && antes + bytes > limites_.corposMaximo) {
        corpos_.fetch_sub(bytes);
        return false;
    }
    return true;
}

unsigned Quadro::emCurso() const
{
    unsigned n = 0;
    for (const Agenda* a : agendas_)
        n += a->emCurso();
    return n;
}

ContagemHttp Quadro::contagem() const
{
    ContagemHttp c;
    c.abertas = unsigned(std::max(0, vivas_.load()));
    c.cortadasPorPrazo = cortadasPorPrazo_.load();
    c.ociosasFechadas = ociosasFechadas_.load();
    c.recusadasNoLimite = recusadasNoLimite_.load();
    for (const Agenda* a : agendas_) {
        c.atendidas += a->atendidas();
        c.comMemoriaDePedido += a->comMemoria();
    }
    c.leitoresLentos = leitoresLentos_.load();
    std::size_t creditos = 0;
    for (const Agenda* a : agendas_)
        creditos += a->creditoVisto();
    const std::size_t total = retido_.load();
    c.retido = total > creditos ? total - creditos : 0;
    c.retidoPico = pico_.load();
    c.comRespostaRetida = comRespostaRetida_.load();
    c.aguardandoEspaco = aguardando_.load();
    for (const Fatia& f : fatias_) {
        const std::lock_guard guarda(f.trava);
        c.enderecos += f.porEndereco.size();
    }
    c.semDescritores = semDescritores_.load();
    c.corposRetidos = corpos_.load();
    return c;
}

}  // namespace servidor
