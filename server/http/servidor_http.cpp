#include "server/http/servidor_http.h"

#include "server/http/canal.h"

#include <netinet/in.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace servidor {

namespace {

// The client's address without its port: what the per-address cap counts.
std::string enderecoDe(const sockaddr_storage& a)
{
    if (a.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(a).sin_addr;
        return std::string(reinterpret_cast<const char*>(&v4), sizeof v4);
    }
    if (a.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a).sin6_addr;
        return std::string(reinterpret_cast<const char*>(&v6), sizeof v6);
    }
    return {};
}

// Out of descriptors, accepting waits this long before it tries again.
constexpr auto pausaSemDescritores = std::chrono::milliseconds(100);
constexpr int aceitosPorVez = 64;
// Closes asked for that may be tried before the next one: a request whole
// in a socket is answered rather than lost, and another is tried.
constexpr int tentativasDeFechar = 8;

char marcaEscuta, marcaAcordar;  // their addresses tell the epoll events apart

int novoEventfd()
{
    return ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

}  // namespace

// The cores this process may run on (taskset, a unit's CPUAffinity), not
// all the machine has: more threads than those only take turns.
static unsigned nucleosDisponiveis()
{
    cpu_set_t nucleos;
    CPU_ZERO(&nucleos);
    if (sched_getaffinity(0, sizeof nucleos, &nucleos) == 0)
        return unsigned(CPU_COUNT(&nucleos));
    return std::thread::hardware_concurrency();
}

unsigned fiosDe(const LimitesHttp& l)
{
    return l.fios != 0 ? l.fios : std::clamp(nucleosDisponiveis(), 2u, 64u);
}

// How a move of a test's clock reaches every thread: each says which move
// it has acted on.
struct Sincronia final {
    std::atomic<std::uint64_t> geracao{0};
    std::mutex trava;
    std::condition_variable viram;
};

// One thread of a listener and the connections it serves, each from its
// accept to its close.
class Fio final {
public:
    Fio(const Ambiente& ambiente, int escuta, Sincronia& sincronia)
        : a_(ambiente), escuta_(escuta), sincronia_(sincronia), epoll_(::epoll_create1(EPOLL_CLOEXEC)),
          acordar_(novoEventfd()), agenda_(ambiente.limites, ambiente.relogio, acordar_)
    {
        vigiar(acordar_, EPOLLIN, &marcaAcordar);
    }
    ~Fio()
    {
        ::close(acordar_);
        ::close(epoll_);
    }
    Fio(const Fio&) = delete;
    Fio& operator=(const Fio&) = delete;

    bool pronto() const { return epoll_ >= 0 && acordar_ >= 0; }
    Agenda& agenda() { return agenda_; }
    void iniciar()
    {
        escutar();
        fio_ = std::thread([this] { rodar(); });
    }
    // Safe from another thread: the epoll set takes changes from any.
    void deixarDeAceitar()
    {
        aceitando_ = false;
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, escuta_, nullptr);
    }
    void terminar()
    {
        fim_ = true;
        agenda_.acordar();
        fio_.join();
    }
    // Under the sincronia's lock.
    bool viu(std::uint64_t geracao) const { return visto_ >= geracao || terminou_; }

private:
    bool vigiar(int fd, std::uint32_t eventos, void* marca)
    {
        epoll_event e{};
        e.events = eventos;
        e.data.ptr = marca;
        return ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e) == 0;
    }
    // Every thread waits on the listening socket; EPOLLEXCLUSIVE wakes one of them.
    void escutar()
    {
        escutando_ = aceitando_ && vigiar(escuta_, EPOLLIN | EPOLLEXCLUSIVE, &marcaEscuta);
        if (escutando_ && !aceitando_)  // deixarDeAceitar() came in between
            ::epoll_ctl(epoll_, EPOLL_CTL_DEL, escuta_, nullptr);
    }

    // Until the next deadline of this thread's own connections, or of the
    // pause out of descriptors.
    int espera() const
    {
        if (!adiados_.empty())
            return 0;
        std::optional<Instante> proximo = agenda_.proximoPrazo();
        if (rearmarEm_ && (!proximo || *rearmarEm_ < *proximo))
            proximo = rearmarEm_;
        return proximo ? a_.relogio.esperaAte(*proximo) : -1;
    }

    void rodar()
    {
        epoll_event eventos[256];
        while (!fim_) {
            const int n = ::epoll_wait(epoll_, eventos, 256, espera());
            // Read before the clock: what is done next sees at least the time of that move.
            const std::uint64_t geracao = sincronia_.geracao.load();
            // Those whose turn was cut short go on after the others ready now.
            vez_.swap(adiados_);
            for (int i = 0; i < n; ++i) {
                void* marca = eventos[i].data.ptr;
                if (marca == &marcaEscuta) {
                    aceitar();
                } else if (marca == &marcaAcordar) {
                    std::uint64_t v;
                    [[maybe_unused]] const auto lido = ::read(acordar_, &v, sizeof v);
                } else {
                    const std::uint32_t e = eventos[i].events;
                    auto* k = static_cast<Canal*>(marca);
                    const bool legivel = e & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR);
                    const bool gravavel = e & (EPOLLOUT | EPOLLHUP | EPOLLERR);
                    // One whose turn was cut short waits for its place behind the others.
                    if (k->conexao().adiada)
                        k->anotar(legivel, gravavel);
                    else
                        trabalhar(k, legivel, gravavel);
                }
            }
            atenderCondenadas();
            cortarVencidas();
            retomarAguardando();
            for (std::size_t i = 0; i < vez_.size(); ++i)
                if (Canal* k = vez_[i]) {
                    vez_[i] = nullptr;
                    k->conexao().adiada = false;
                    trabalhar(k, false, false);
                }
            vez_.clear();
            if (rearmarEm_ && a_.relogio.agora() >= *rearmarEm_) {
                rearmarEm_.reset();
                escutar();
            }
            if (geracao != visto_) {
                {
                    const std::lock_guard guarda(sincronia_.trava);
                    visto_ = geracao;
                }
                sincronia_.viram.notify_all();
            }
        }
        while (Conexao* c = agenda_.qualquer())
            fechar(c->canal);
        {
            const std::lock_guard guarda(sincronia_.trava);
            terminou_ = true;
        }
        sincronia_.viram.notify_all();
    }

    void aceitar()
    {
        // A full house accepts one newcomer a turn: the place it takes is
        // closed by another thread, and until then still holds a descriptor.
        for (int i = 0; i < aceitosPorVez && !a_.quadro.muitasPorFechar(); ++i) {
            sockaddr_storage endereco{};
            socklen_t tamanho = sizeof endereco;
            const int fd = ::accept4(escuta_, reinterpret_cast<sockaddr*>(&endereco), &tamanho,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    // Level-triggered, the socket would wake this thread at once and for
                    // nothing: it is left out until the pause is over.
                    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, escuta_, nullptr);
                    escutando_ = false;
                    rearmarEm_ = a_.relogio.agora() + pausaSemDescritores;
                    a_.quadro.semDescritores();
                    return;
                }
                if (errno == ECONNABORTED || errno == EINTR || errno == EPROTO)
                    continue;
                return;
            }
            auto* k = new Canal(a_, agenda_, fd, enderecoDe(endereco));
            const Quadro::Entrada entrada = a_.quadro.aceitar(k->conexao(), &agenda_);
            if (entrada == Quadro::Entrada::recusada) {
                ::close(fd);
                delete k;
                continue;
            }
            agenda_.entrou(k->conexao());
            if (!vigiar(fd, EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET, k))
                fechar(k);
        }
    }

    void trabalhar(Canal* k, bool legivel, bool gravavel)
    {
        switch (k->trabalhar(legivel, gravavel)) {
        case Canal::Seguir::esperar:
            break;
        case Canal::Seguir::adiar:
            adiar(k);
            break;
        case Canal::Seguir::fechar:
            fechar(k);
            break;
        }
    }

    void adiar(Canal* k)
    {
        if (!k->conexao().adiada) {
            k->conexao().adiada = true;
            adiados_.push_back(k);
        }
    }

    // What other threads asked this one to close, to make room.
    void atenderCondenadas()
    {
        for (const Vitima v : {Vitima::ociosa, Vitima::qualquer, Vitima::retida})
            for (unsigned n = agenda_.condenadas(v); n > 0; --n)
                if (!fecharParaEspaco(v))
                    a_.quadro.devolver(v, &agenda_);
    }

    bool fecharParaEspaco(Vitima v)
    {
        if (v == Vitima::retida) {
            Conexao* c = agenda_.retidaMaisAntiga();
            if (!c)
                return false;
            fechar(c->canal, true);
            a_.quadro.fechadaParaEspaco(v);
            return true;
        }
        for (int tentativa = 0; tentativa < tentativasDeFechar; ++tentativa) {
            Conexao* c = agenda_.ociosaMaisAntiga();
            if (!c && v == Vitima::qualquer)
                c = agenda_.inacabadaMaisAntiga();
            if (!c)
                return false;
            // What its client sent before the close is read first: a request
            // whole there is answered, and another connection goes instead.
            Canal* k = c->canal;
            const std::uint64_t antes = agenda_.atendidas();
            const Canal::Seguir s = k->trabalhar(true, false);
            if (s == Canal::Seguir::fechar || (k->aEspera() && agenda_.atendidas() == antes)) {
                c->condenada = v == Vitima::qualquer;
                fechar(k);
                a_.quadro.fechadaParaEspaco(v);
                return true;
            }
            if (s == Canal::Seguir::adiar)
                adiar(k);
        }
        return false;
    }

    void cortarVencidas()
    {
        const Instante agora = a_.relogio.agora();
        for (Agenda::Vencida v; (v = agenda_.vencida(agora)).conexao;) {
            if (v.lenta)
                a_.quadro.cortadaPorPrazo();
            fechar(v.conexao->canal, v.comResposta);
        }
    }

    // Those waiting for room under the cap, first come first, while there is room.
    void retomarAguardando()
    {
        while (Conexao* c = agenda_.aguardando()) {
            trabalhar(c->canal, false, false);
            if (agenda_.aguardando() == c)
                break;
        }
    }

    // `abortar`: with a reset, for a reader cut with its answer unsent. A
    // plain close would leave the kernel holding what is queued for it, for
    // as long as the reader keeps its window shut.
    void fechar(Canal* k, bool abortar = false)
    {
        Conexao& c = k->conexao();
        if (abortar) {
            const linger agora{1, 0};
            ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &agora, sizeof agora);
        }
        if (c.adiada)
            for (std::vector<Canal*>* v : {&adiados_, &vez_})
                std::replace(v->begin(), v->end(), k, static_cast<Canal*>(nullptr));
        k->aoFechar();
        agenda_.saiu(c);
        a_.quadro.saiu(c);
        ::close(c.fd);
        delete k;
    }

    const Ambiente& a_;
    int escuta_;
    Sincronia& sincronia_;
    int epoll_ = -1, acordar_ = -1;
    Agenda agenda_;
    std::thread fio_;
    std::atomic<bool> fim_{false}, aceitando_{true};
    bool escutando_ = false;
    std::optional<Instante> rearmarEm_;
    std::vector<Canal*> adiados_, vez_;
    std::uint64_t visto_ = 0;  // under the sincronia's lock, and read here
    bool terminou_ = false;    // under the sincronia's lock
};

// One listener: its limits, rule, table and threads.
struct Casa final {
    LimitesHttp limites;
    Quadro quadro;
    Ambiente ambiente;
    std::vector<std::unique_ptr<Fio>> fios;
    int escuta = -1;

    Casa(const Atendente& a, Registro* r, LimitesHttp l, Relogio& relogio, const std::atomic<bool>& parando)
        : limites(std::move(l)), quadro(limites), ambiente{a, r, limites, quadro, relogio, parando}
    {}
    ~Casa()
    {
        if (escuta >= 0)
            ::close(escuta);
    }

    bool iniciar(int fd, Sincronia& sincronia)
    {
        escuta = fd;
        // Threads that find nothing to accept must not wait in accept().
        const int bandeiras = ::fcntl(fd, F_GETFL);
        if (bandeiras < 0 || ::fcntl(fd, F_SETFL, bandeiras | O_NONBLOCK) < 0)
            return false;
        for (unsigned i = fiosDe(limites); i > 0; --i) {
            fios.push_back(std::make_unique<Fio>(ambiente, fd, sincronia));
            if (!fios.back()->pronto()) {
                fios.clear();
                return false;
            }
            quadro.inscrever(fios.back()->agenda());
        }
        return true;
    }
};

struct ServidorHttp::Interno final {
    const Atendente& atendente;
    Registro* registro;
    LimitesHttp limites;
    Relogio& relogio;
    std::atomic<bool> parando{false};
    Sincronia sincronia;
    std::unique_ptr<Casa> jogadores, outro;
    std::uint64_t inscricao = 0;
    bool servindo = false;

    Interno(const Atendente& a, Registro* r, LimitesHttp l, Relogio* rel)
        : atendente(a), registro(r), limites(std::move(l)), relogio(rel ? *rel : Relogio::doSistema())
    {}

    std::vector<Fio*> todosOsFios() const
    {
        std::vector<Fio*> v;
        for (const Casa* c : {jogadores.get(), outro.get()})
            if (c)
                for (const auto& f : c->fios)
                    v.push_back(f.get());
        return v;
    }

    // A test's clock moved: every thread acts on the new time before the move returns.
    void relogioMoveu()
    {
        const std::uint64_t g = ++sincronia.geracao;
        const std::vector<Fio*> fios = todosOsFios();
        for (Fio* f : fios)
            f->agenda().acordar();
        std::unique_lock guarda(sincronia.trava);
        sincronia.viram.wait(guarda, [&] {
            return std::all_of(fios.begin(), fios.end(), [&](const Fio* f) { return f->viu(g); });
        });
    }
};

ServidorHttp::ServidorHttp(const Atendente& atendente, Registro* registro, const LimitesHttp& limites, Relogio* relogio)
    : d_(std::make_unique<Interno>(atendente, registro, limites, relogio))
{}

ServidorHttp::~ServidorHttp()
{
    parar();
}

bool ServidorHttp::iniciar(int escuta)
{
    return iniciar(escuta, Ouvinte{});
}

bool ServidorHttp::iniciar(int escuta, const Ouvinte& outro)
{
    d_->jogadores = std::make_unique<Casa>(d_->atendente, d_->registro, d_->limites, d_->relogio, d_->parando);
    bool pronto = d_->jogadores->iniciar(escuta, d_->sincronia);
    if (outro.escuta >= 0) {
        d_->outro = std::make_unique<Casa>(outro.atendente ? *outro.atendente : d_->atendente, d_->registro,
                                           outro.limites, d_->relogio, d_->parando);
        pronto = d_->outro->iniciar(outro.escuta, d_->sincronia) && pronto;
    }
    if (!pronto) {
        d_->jogadores.reset();
        d_->outro.reset();
        return false;
    }
    for (Fio* f : d_->todosOsFios())
        f->iniciar();
    d_->inscricao = d_->relogio.inscrever([d = d_.get()] { d->relogioMoveu(); });
    d_->servindo = true;
    return true;
}

void ServidorHttp::parar(std::chrono::milliseconds prazo)
{
    if (!d_->servindo)
        return;
    d_->servindo = false;
    d_->parando = true;
    const std::vector<Fio*> fios = d_->todosOsFios();
    for (Fio* f : fios)
        f->deixarDeAceitar();
    const auto emCurso = [&] {
        return d_->jogadores->quadro.emCurso() + (d_->outro ? d_->outro->quadro.emCurso() : 0);
    };
    const auto fim = std::chrono::steady_clock::now() + prazo;
    while (std::chrono::steady_clock::now() < fim && emCurso() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (Fio* f : fios)
        f->terminar();
    // After the threads: a move of the clock under way no longer waits for them.
    d_->relogio.desinscrever(d_->inscricao);
    // The counts stay readable; the sockets go now.
    for (Casa* c : {d_->jogadores.get(), d_->outro.get()})
        if (c && c->escuta >= 0) {
            ::close(c->escuta);
            c->escuta = -1;
        }
}

ContagemHttp ServidorHttp::contagem() const
{
    return d_->jogadores ? d_->jogadores->quadro.contagem() : ContagemHttp{};
}

ContagemHttp ServidorHttp::contagemDoOutro() const
{
    return d_->outro ? d_->outro->quadro.contagem() : ContagemHttp{};
}

}  // namespace servidor
