#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// A raw TCP server on 127.0.0.1 that records each request exactly as it
// arrived on the wire and answers it as the test says. It serves one
// connection at a time, in a thread of its own.
class ServidorBruto {
public:
    struct Pedido {
        QByteArray linha;                                     // the request line, without CR LF
        QList<std::pair<QByteArray, QByteArray>> cabecalhos;  // in order, as sent
        QByteArray corpo;
        QByteArray bruto;  // request line and header lines through CR LF CR LF, byte for byte
        QByteArray cabecalho(const QByteArray& nome) const;  // case-insensitive, first match
    };

    // How to answer one request.
    struct Resposta {
        int status = 200;
        QByteArray corpo;
        QByteArray contentType = "text/plain; charset=utf-8";  // empty: no Content-Type line
        QList<std::pair<QByteArray, QByteArray>> cabecalhosExtra;
        bool silencio = false;                          // accept, read the request, then say nothing until stopped
        bool cortarNoMeio = false;                      // send half the body, then reset the connection
        std::chrono::milliseconds intervaloPorByte{0};  // trickle the body
        // An answer too large to hold, or one that keeps coming: after `corpo`, what
        // this returns, call after call, until it returns nothing or the client leaves.
        std::function<QByteArray()> maisCorpo;
        std::optional<qint64> tamanhoAnunciado;  // Content-Length instead of the size of `corpo`
        bool semTamanho = false;                 // no Content-Length: the body ends with the connection
    };

    ServidorBruto();   // binds a free port, starts serving
    ~ServidorBruto();  // stops and joins

    int porta() const { return porta_; }
    QString base() const;  // "http://127.0.0.1:<porta>"

    void responder(Resposta resposta);  // the same answer to every request
    void responder(int status, QByteArray corpo, QByteArray contentType = "text/plain; charset=utf-8");
    void responderCom(std::function<Resposta(const Pedido&)> regra);

    QList<Pedido> pedidos() const;
    int quantidade() const;

private:
    void servir();
    void atender(int fd);
    bool esperarLeitura(int fd) const;
    bool lerAte(int fd, QByteArray& buffer, qsizetype minimo) const;

    int descritor_ = -1;
    int porta_ = 0;
    std::atomic<bool> parar_{false};
    mutable std::mutex mutex_;
    std::function<Resposta(const Pedido&)> regra_;
    QList<Pedido> pedidos_;
    std::thread fio_;
};

// An answer of `tamanho` bytes of 64-byte result lines, made as it is sent and
// never held whole; with or without a Content-Length that says its size.
ServidorBruto::Resposta respostaGerada(qint64 tamanho, bool anunciada);
// A server that is slow but never quiet: `tamanhoPedaco` bytes every `intervalo`, `vezes` times.
ServidorBruto::Resposta respostaConstante(qsizetype tamanhoPedaco, std::chrono::milliseconds intervalo, int vezes);

// A port on loopback where nothing listens: bound once to get it, then released.
int portaFechada();
