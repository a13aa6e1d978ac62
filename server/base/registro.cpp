#include "server/base/registro.h"

#include "server/base/utf8.h"

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace servidor {

namespace {

void escapar(std::string& saida, unsigned char b)
{
    static constexpr char hexa[] = "0123456789ABCDEF";
    saida += {'\\', 'x', hexa[b >> 4], hexa[b & 15]};
}

bool escreverTudo(int fd, std::string_view texto)
{
    while (!texto.empty()) {
        const ssize_t n = ::write(fd, texto.data(), texto.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        texto.remove_prefix(std::size_t(n));
    }
    return true;
}

}  // namespace

std::string escaparParaRegistro(std::string_view texto)
{
    std::string saida;
    saida.reserve(texto.size());
    for (std::size_t i = 0; i < texto.size();) {
        const auto b = static_cast<unsigned char>(texto[i]);
        if (b < 0x20 || b == 0x7F) {  // NOLINT(bugprone-branch-clone): escaped as a broken byte is, on purpose
            escapar(saida, b);
            ++i;
        } else if (b == '\\') {
            saida += "\\\\";
            ++i;
        } else if (b < 0x80) {
            saida += char(b);
            ++i;
        } else if (const std::size_t n = sequenciaUtf8(texto, i); n == 0) {
            escapar(saida, b);
            ++i;
        } else {
            // The C1 controls are controls, as C0 is.
            const bool c1 = controleC1(texto, i);
            for (std::size_t k = 0; k < n; ++k)
                if (c1)
                    escapar(saida, static_cast<unsigned char>(texto[i + k]));
                else
                    saida += texto[i + k];
            i += n;
        }
    }
    return saida;
}

namespace {

std::string avisoDeDescarte(std::uint64_t n)
{
    return "registro: " + std::to_string(n) + (n == 1 ? " linha descartada" : " linhas descartadas")
           + " (a saída não dava vazão)\n";
}

}  // namespace

struct Registro::Estado final {
    struct Linha final {
        std::string texto;
        std::uint64_t descartadasAntes = 0;  // said just before it, where they are missing
    };

    int fd;
    std::size_t capacidade;
    std::mutex trava;
    std::condition_variable haLinhas;
    std::condition_variable terminou;
    std::deque<Linha> fila;
    std::size_t bytesNaFila = 0;
    std::uint64_t descartadas = 0;
    std::uint64_t naoDitas = 0;  // dropped since the last line queued
    bool fim = false;
    bool escritorParou = false;

    void escrevendo()
    {
        std::unique_lock guarda(trava);
        for (;;) {
            haLinhas.wait(guarda, [&] { return !fila.empty() || fim; });
            if (fila.empty()) {
                // At the end, lines dropped after the last one written are said too.
                if (const std::uint64_t n = naoDitas; n > 0) {
                    naoDitas = 0;
                    guarda.unlock();
                    escreverTudo(fd, avisoDeDescarte(n));
                    guarda.lock();
                }
                break;
            }
            std::deque<Linha> lote;
            lote.swap(fila);
            bytesNaFila = 0;
            guarda.unlock();

            std::string texto;
            std::uint64_t ditas = 0;
            for (const Linha& l : lote) {
                if (l.descartadasAntes > 0)
                    texto += avisoDeDescarte(l.descartadasAntes);
                ditas += l.descartadasAntes;
                (texto += l.texto) += '\n';
            }
            const bool foi = escreverTudo(fd, texto);

            guarda.lock();
            if (!foi) {
                // A reader that has gone: what was in hand is lost, and said with the next line.
                descartadas += lote.size();
                naoDitas += ditas + lote.size();
            }
        }
        escritorParou = true;
        terminou.notify_all();
    }
};

Registro::Registro(int fd, std::size_t capacidade) : estado_(std::make_shared<Estado>())
{
    estado_->fd = fd;
    estado_->capacidade = capacidade;
    // The thread holds the state too: one left blocked at the end keeps it alive.
    std::thread([estado = estado_] { estado->escrevendo(); }).detach();
}

Registro::~Registro()
{
    bool jaEncerrado;
    {
        const std::lock_guard guarda(estado_->trava);
        jaEncerrado = estado_->fim;
    }
    if (!jaEncerrado)
        encerrar(std::chrono::seconds(1));
}

void Registro::escrever(std::string linha)
{
    {
        const std::lock_guard guarda(estado_->trava);
        if (estado_->fim || estado_->bytesNaFila + linha.size() + 1 > estado_->capacidade) {
            ++estado_->descartadas;
            ++estado_->naoDitas;
            return;
        }
        estado_->bytesNaFila += linha.size() + 1;
        estado_->fila.push_back({std::move(linha), estado_->naoDitas});
        estado_->naoDitas = 0;
    }
    estado_->haLinhas.notify_one();
}

std::uint64_t Registro::descartadas() const
{
    const std::lock_guard guarda(estado_->trava);
    return estado_->descartadas;
}

bool Registro::encerrar(std::chrono::milliseconds prazo)
{
    std::unique_lock guarda(estado_->trava);
    estado_->fim = true;
    estado_->haLinhas.notify_one();
    return estado_->terminou.wait_for(guarda, prazo, [&] { return estado_->escritorParou; });
}

}  // namespace servidor
