#include "server/http/servidor_http.h"

#include "server/http/canal.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace servidor {

namespace {

unsigned fiosDe(const LimitesHttp& l)
{
    return l.fios != 0 ? l.fios : std::clamp(std::thread::hardware_concurrency(), 2u, 64u);
}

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
constexpr int pausaSemDescritores = 100;  // ms
constexpr int aceitosPorVez = 64;

char marcaEscuta, marcaAcordar;  // their addresses tell the epoll events apart

}  // namespace

// One thread of the server and the connections it serves, each from its
// accept to its close.
class Fio final {
public:
    Fio(const Ambiente& ambiente, int escuta) : a_(ambiente), escuta_(escuta)
    {
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
        acordar_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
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
        const std::uint64_t um = 1;
        [[maybe_unused]] const auto escrito = ::write(acordar_, &um, sizeof um);
        fio_.join();
    }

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

    void rodar()
    {
        epoll_event eventos[256];
        while (!fim_) {
            const int espera = !adiados_.empty() ? 0 : escutando_ || !aceitando_ ? -1 : pausaSemDescritores;
            const int n = ::epoll_wait(epoll_, eventos, 256, espera);
            if (!escutando_ && aceitando_ && espera == pausaSemDescritores)
                escutar();
            for (int i = 0; i < n; ++i) {
                void* marca = eventos[i].data.ptr;
                if (marca == &marcaEscuta) {
                    aceitar();
                } else if (marca == &marcaAcordar) {
                    std::uint64_t v;
                    [[maybe_unused]] const auto lido = ::read(acordar_, &v, sizeof v);
                } else {
                    const std::uint32_t e = eventos[i].events;
                    trabalhar(static_cast<Canal*>(marca), e & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR),
                              e & (EPOLLOUT | EPOLLHUP | EPOLLERR));
                }
            }
            std::vector<Canal*> vez;
            vez.swap(adiados_);
            for (Canal* k : vez)
                if (canais_.count(k))
                    trabalhar(k, false, false);
        }
        for (Canal* k : canais_)
            fechar(k, false);
        canais_.clear();
    }

    void aceitar()
    {
        for (int i = 0; i < aceitosPorVez; ++i) {
            sockaddr_storage endereco{};
            socklen_t tamanho = sizeof endereco;
            const int fd = ::accept4(escuta_, reinterpret_cast<sockaddr*>(&endereco), &tamanho,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, escuta_, nullptr);
                    escutando_ = false;
                    return;
                }
                if (errno == ECONNABORTED || errno == EINTR || errno == EPROTO)
                    continue;
                return;
            }
            auto* k = new Canal(a_, fd, enderecoDe(endereco));
            if (!a_.quadro.aceitar(k->conexao())) {
                ::close(fd);
                delete k;
                continue;
            }
            const int um = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
            canais_.insert(k);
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
            adiados_.push_back(k);
            break;
        case Canal::Seguir::fechar:
            fechar(k);
            break;
        }
    }

    void fechar(Canal* k, bool tirar = true)
    {
        k->aoFechar();
        a_.quadro.saiu(k->conexao());
        ::close(k->conexao().fd);
        if (tirar)
            canais_.erase(k);
        delete k;
    }

    const Ambiente& a_;
    int escuta_;
    int epoll_ = -1, acordar_ = -1;
    std::thread fio_;
    std::atomic<bool> fim_{false}, aceitando_{true};
    bool escutando_ = false;
    std::unordered_set<Canal*> canais_;
    std::vector<Canal*> adiados_;
};

struct ServidorHttp::Interno final {
    LimitesHttp limites;
    Quadro quadro;
    std::atomic<bool> parando{false};
    Ambiente ambiente;
    std::vector<std::unique_ptr<Fio>> fios;
    int escuta = -1;

    Interno(const Atendente& a, Registro* r, LimitesHttp l)
        : limites(l), quadro(limites), ambiente{a, r, limites, quadro, parando}
    {
    }
};

ServidorHttp::ServidorHttp(const Atendente& atendente, Registro* registro, LimitesHttp limites)
    : d_(std::make_unique<Interno>(atendente, registro, limites))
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
    // Threads that find nothing to accept must not wait in accept().
    const int bandeiras = ::fcntl(escuta, F_GETFL);
    if (bandeiras < 0 || ::fcntl(escuta, F_SETFL, bandeiras | O_NONBLOCK) < 0)
        return false;
    for (unsigned i = fiosDe(d_->limites); i > 0; --i) {
        d_->fios.push_back(std::make_unique<Fio>(d_->ambiente, escuta));
        if (!d_->fios.back()->pronto()) {
            d_->fios.clear();
            return false;
        }
    }
    for (auto& f : d_->fios)
        f->iniciar();
    d_->quadro.iniciarVigia();
    return true;
}

void ServidorHttp::parar(std::chrono::milliseconds prazo)
{
    if (d_->fios.empty())
        return;
    d_->parando = true;
    for (auto& f : d_->fios)
        f->deixarDeAceitar();
    const auto fim = std::chrono::steady_clock::now() + prazo;
    while (std::chrono::steady_clock::now() < fim && d_->quadro.emCurso() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    d_->quadro.pararVigia();
    for (auto& f : d_->fios)
        f->terminar();
    d_->fios.clear();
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
