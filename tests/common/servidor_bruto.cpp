#include "tests/common/servidor_bruto.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// Every wait is short so that the destructor is never held up for long.
constexpr int esperaMs = 20;

bool iguaisSemCaixa(const QByteArray& a, const QByteArray& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// False when the client has gone.
bool enviarTudo(int fd, const QByteArray& dados)
{
    qsizetype enviado = 0;
    while (enviado < dados.size()) {
        const ssize_t n = ::send(fd, dados.constData() + enviado, size_t(dados.size() - enviado), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        enviado += n;
    }
    return true;
}

QByteArray cabecalhoResposta(const ServidorBruto::Resposta& r)
{
    QByteArray texto = "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\n";
    if (!r.contentType.isEmpty())
        texto += "Content-Type: " + r.contentType + "\r\n";
    if (!r.semTamanho)
        texto += "Content-Length: " + QByteArray::number(r.tamanhoAnunciado.value_or(r.corpo.size())) + "\r\n";
    texto += "Connection: close\r\n";
    for (const auto& [nome, valor] : r.cabecalhosExtra)
        texto += nome + ": " + valor + "\r\n";
    return texto + "\r\n";
}

// Parses the head (request line and header lines, without the final CR LF CR LF).
ServidorBruto::Pedido lerCabeca(const QByteArray& cabeca)
{
    ServidorBruto::Pedido pedido;
    pedido.bruto = cabeca + "\r\n\r\n";
    const QList<QByteArray> linhas = cabeca.split('\n');
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        QByteArray linha = linhas[i];
        if (linha.endsWith('\r'))
            linha.chop(1);
        if (i == 0) {
            pedido.linha = linha;
            continue;
        }
        const qsizetype doisPontos = linha.indexOf(':');
        if (doisPontos < 0)
            continue;
        pedido.cabecalhos.append({linha.left(doisPontos), linha.mid(doisPontos + 1).trimmed()});
    }
    return pedido;
}

}  // namespace

QByteArray ServidorBruto::Pedido::cabecalho(const QByteArray& nome) const
{
    for (const auto& [n, v] : cabecalhos)
        if (iguaisSemCaixa(n, nome))
            return v;
    return {};
}

ServidorBruto::ServidorBruto()
{
    descritor_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descritor_ < 0)
        throw std::runtime_error("socket");
    const int sim = 1;
    ::setsockopt(descritor_, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    endereco.sin_port = 0;
    socklen_t tamanho = sizeof endereco;
    if (::bind(descritor_, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0
        || ::listen(descritor_, 16) != 0
        || ::getsockname(descritor_, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0) {
        ::close(descritor_);
        throw std::runtime_error("bind/listen");
    }
    porta_ = ntohs(endereco.sin_port);
    regra_ = [](const Pedido&) { return Resposta{}; };
    fio_ = std::thread(&ServidorBruto::servir, this);
}

ServidorBruto::~ServidorBruto()
{
    parar_ = true;
    ::shutdown(descritor_, SHUT_RDWR);
    if (fio_.joinable())
        fio_.join();
    ::close(descritor_);
}

QString ServidorBruto::base() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(porta_);
}

void ServidorBruto::responder(Resposta resposta)
{
    responderCom([resposta](const Pedido&) { return resposta; });
}

void ServidorBruto::responder(int status, QByteArray corpo, QByteArray contentType)
{
    Resposta r;
    r.status = status;
    r.corpo = std::move(corpo);
    r.contentType = std::move(contentType);
    responder(std::move(r));
}

void ServidorBruto::responderCom(std::function<Resposta(const Pedido&)> regra)
{
    std::lock_guard trava(mutex_);
    regra_ = std::move(regra);
}

QList<ServidorBruto::Pedido> ServidorBruto::pedidos() const
{
    std::lock_guard trava(mutex_);
    return pedidos_;
}

int ServidorBruto::quantidade() const
{
    std::lock_guard trava(mutex_);
    return int(pedidos_.size());
}

// Waits for fd to become readable; false when stopping or on error.
bool ServidorBruto::esperarLeitura(int fd) const
{
    while (!parar_) {
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, esperaMs);
        if (r > 0)
            return (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        if (r < 0 && errno != EINTR)
            return false;
    }
    return false;
}

// Reads into buffer until it holds at least `minimo` bytes; false when the peer
// leaves first or the server stops.
bool ServidorBruto::lerAte(int fd, QByteArray& buffer, qsizetype minimo) const
{
    char bloco[4096];
    while (buffer.size() < minimo) {
        if (!esperarLeitura(fd))
            return false;
        const ssize_t n = ::recv(fd, bloco, sizeof bloco, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buffer.append(bloco, n);
    }
    return true;
}

void ServidorBruto::atender(int fd)
{
    QByteArray buffer;
    qsizetype fimCabeca = -1;
    while ((fimCabeca = buffer.indexOf("\r\n\r\n")) < 0)
        if (!lerAte(fd, buffer, buffer.size() + 1))
            return;
    Pedido pedido = lerCabeca(buffer.left(fimCabeca));
    const qsizetype inicioCorpo = fimCabeca + 4;
    bool ok = false;
    const qsizetype tamanhoCorpo = pedido.cabecalho("Content-Length").toLongLong(&ok);
    if (ok && tamanhoCorpo > 0) {
        if (iguaisSemCaixa(pedido.cabecalho("Expect"), "100-continue") && buffer.size() == inicioCorpo)
            enviarTudo(fd, "HTTP/1.1 100 Continue\r\n\r\n");
        if (!lerAte(fd, buffer, inicioCorpo + tamanhoCorpo))
            return;
        pedido.corpo = buffer.mid(inicioCorpo, tamanhoCorpo);
    }

    std::function<Resposta(const Pedido&)> regra;
    {
        // Recorded before answering, so a client that has its answer finds its request here.
        std::lock_guard trava(mutex_);
        pedidos_.append(pedido);
        regra = regra_;
    }
    const Resposta resposta = regra(pedido);

    if (resposta.silencio) {
        // Hold until the client gives up or the server stops.
        char lixo[256];
        while (esperarLeitura(fd) && ::recv(fd, lixo, sizeof lixo, 0) > 0) {}
        return;
    }
    enviarTudo(fd, cabecalhoResposta(resposta));
    if (resposta.cortarNoMeio) {
        enviarTudo(fd, resposta.corpo.left(resposta.corpo.size() / 2));
        const linger corte{1, 0};  // close with a reset, not an orderly end
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &corte, sizeof corte);
        return;
    }
    if (resposta.intervaloPorByte > 0ms) {
        for (const char c : resposta.corpo) {
            if (parar_)
                return;
            std::this_thread::sleep_for(resposta.intervaloPorByte);
            enviarTudo(fd, QByteArray(1, c));
        }
        return;
    }
    if (!enviarTudo(fd, resposta.corpo) || !resposta.maisCorpo)
        return;
    auto maisCorpo = resposta.maisCorpo;
    while (!parar_) {
        const QByteArray pedaco = maisCorpo();
        if (pedaco.isEmpty() || !enviarTudo(fd, pedaco))
            return;
    }
}

void ServidorBruto::servir()
{
    while (!parar_) {
        pollfd p{descritor_, POLLIN, 0};
        if (::poll(&p, 1, esperaMs) <= 0 || !(p.revents & POLLIN))
            continue;
        const int cliente = ::accept4(descritor_, nullptr, nullptr, SOCK_CLOEXEC);
        if (cliente < 0)
            continue;
        atender(cliente);
        ::close(cliente);
    }
}

ServidorBruto::Resposta respostaGerada(qint64 tamanho, bool anunciada)
{
    static const QByteArray bloco = [] {
        QByteArray linha = "Loteria Boa Sorte - Sao Paulo/SP - 3 duplos 2 triplos;1";
        linha.append(62 - linha.size(), '.');
        return (linha + "\r\n").repeated(16384);  // 1 MiB
    }();
    ServidorBruto::Resposta r;
    if (anunciada)
        r.tamanhoAnunciado = tamanho;
    else
        r.semTamanho = true;
    r.maisCorpo = [falta = tamanho]() mutable {
        const QByteArray pedaco = falta >= bloco.size() ? bloco : bloco.left(qsizetype(falta));
        falta -= pedaco.size();
        return pedaco;
    };
    return r;
}

ServidorBruto::Resposta respostaConstante(qsizetype tamanhoPedaco, std::chrono::milliseconds intervalo, int vezes)
{
    ServidorBruto::Resposta r;
    r.tamanhoAnunciado = qint64(tamanhoPedaco) * vezes;
    r.maisCorpo = [pedaco = QByteArray(tamanhoPedaco, 'a'), intervalo, falta = vezes]() mutable {
        if (falta-- <= 0)
            return QByteArray();
        std::this_thread::sleep_for(intervalo);
        return pedaco;
    };
    return r;
}

int portaFechada()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof endereco;
    ::bind(fd, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
    ::close(fd);
    return ntohs(endereco.sin_port);
}
