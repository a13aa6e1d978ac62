#include "server/acervo/recarga.h"

#include "server/acervo/banco.h"
#include "server/acervo/carregar_acervo.h"
#include "server/base/formato.h"

#include <sqlite3.h>

#include <malloc.h>
#include <sys/stat.h>
#include <time.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace servidor {

namespace {

// What stat() says of one file: a write through SQLite or any other tool
// changes its size or its times, another file put in its place its inode.
struct Estado final {
    bool existe = false;
    dev_t dispositivo = 0;
    ino_t inode = 0;
    off_t tamanho = 0;
    timespec modificado{};
    timespec alterado{};

    bool operator==(const Estado& e) const
    {
        const auto igual = [](timespec x, timespec y) { return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec; };
        return existe == e.existe && dispositivo == e.dispositivo && inode == e.inode && tamanho == e.tamanho
               && igual(modificado, e.modificado) && igual(alterado, e.alterado);
    }
};

bool depois(timespec x, timespec y)
{
    return x.tv_sec > y.tv_sec || (x.tv_sec == y.tv_sec && x.tv_nsec >= y.tv_nsec);
}

Estado estadoDe(const std::string& caminho)
{
    struct stat st {};
    if (::stat(caminho.c_str(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// One state of the store: the file and, in WAL mode, the log where commits
// go before they reach it.
struct Marca final {
    Estado arquivo;
    Estado registro;
    // The file's times were still those of the clock's current tick: a write
    // in the same tick would leave them as they are, so this mark cannot
    // tell whether the file changed after it was taken.
    bool incerta = false;

    // A file written in the current tick is looked at again once the tick
    // is over, so that a mark is uncertain only while the writes go on.
    static Marca tomar(const std::string& caminho)
    {
        timespec passo{};
        ::clock_getres(CLOCK_REALTIME_COARSE, &passo);
        Marca m;
        for (int vez = 0; vez < 3; ++vez) {
            if (vez > 0)
                ::nanosleep(&passo, nullptr);
            // Read before the files: a write after the clock's tick moves their times past it.
            timespec agora{};
            ::clock_gettime(CLOCK_REALTIME_COARSE, &agora);
            agora.tv_nsec -= passo.tv_nsec;
            if (agora.tv_nsec < 0) {
                agora.tv_nsec += 1'000'000'000;
                --agora.tv_sec;
            }
            m = {estadoDe(caminho), estadoDe(caminho + "-wal")};
            for (const Estado* e : {&m.arquivo, &m.registro})
                m.incerta |= e->existe && (depois(e->modificado, agora) || depois(e->alterado, agora));
            if (!m.incerta)
                break;
        }
        return m;
    }

    bool mudou(const Marca& agora) const
    {
        return incerta || !(arquivo == agora.arquivo && registro == agora.registro);
    }
};

}  // namespace

std::string resumo(const Acervo& a)
{
    return "concurso " + std::to_string(a.concurso) + ": " + milhares(std::int64_t(a.boloes.size())) + " bolões de "
           + milhares(std::int64_t(a.lotericas.size())) + " lotéricas";
}

std::shared_ptr<const Acervo> carregarDoArquivo(const std::string& caminho)
{
    if (!std::filesystem::exists(caminho))
        throw ErroBanco("o arquivo " + caminho + " não existe (crie-o com gerar-demo)");
    // Read-write, though nothing is written: a write cut short (an import
    // killed) leaves a hot journal, which SQLite rolls back under its lock
    // only for a connection that may write; a read-only one is refused.
    // Without write permission SQLite opens it read-only all the same.
    Banco banco(caminho, Banco::Modo::escrita);
    try {
        auto acervo = std::make_shared<const Acervo>(carregarAcervo(banco));
        // What the load's threads freed stays with the allocator otherwise,
        // and the process keeps it as if it were served.
        ::malloc_trim(0);
        return acervo;
    } catch (const ErroBanco& e) {
        const std::string diario = caminho + "-journal";
        if ((e.codigo() & 0xff) != SQLITE_READONLY || !std::filesystem::exists(diario))
            throw;
        throw ErroBanco(caminho + " tem uma gravação interrompida por desfazer (" + diario
                            + "), o que só quem pode gravar em " + caminho + " e na sua pasta faz (" + e.what() + ")",
                        e.codigo());
    }
}

struct Recarga::Interno final {
    std::string caminho;
    Aviso aviso;
    std::chrono::milliseconds intervalo;
    Marca marca;
    std::unique_ptr<AcervoServido> servido;

    mutable std::mutex trava;
    mutable std::condition_variable mudanca;
    bool pedida = false;
    std::string motivoPedido;
    bool fim = false;
    std::uint64_t tentativas = 0;
    std::uint64_t vistorias = 0;
    std::thread linha;

    Interno(std::string c, Aviso a, std::chrono::milliseconds i)
        : caminho(std::move(c)), aviso(std::move(a)), intervalo(i)
    {}

    void carregar(const std::string& motivo)
    {
        // The mark is taken before reading: a change made during the load is seen next time.
        marca = Marca::tomar(caminho);
        aviso("recarregando " + caminho + " (" + motivo + ")");
        try {
            std::shared_ptr<const Acervo> novo = carregarDoArquivo(caminho);
            const std::string r = resumo(*novo);
            servido->trocar(std::move(novo));
            aviso("recarregado: " + r);
        } catch (const std::exception& e) {
            aviso("a recarga falhou; seguem os bolões de antes: " + std::string(e.what()));
        }
        const std::lock_guard guarda(trava);
        ++tentativas;
        mudanca.notify_all();
    }

    void rodar()
    {
        std::unique_lock guarda(trava);
        while (!fim) {
            mudanca.wait_for(guarda, intervalo, [&] { return fim || pedida; });
            if (fim)
                break;
            const bool foiPedida = pedida;
            pedida = false;
            const std::string motivo = std::move(motivoPedido);
            guarda.unlock();
            if (foiPedida) {
                carregar(motivo);
            } else {
                const Marca agora = Marca::tomar(caminho);
                if (marca.mudou(agora))
                    carregar(agora.arquivo.existe ? "o arquivo mudou" : "o arquivo sumiu");
            }
            guarda.lock();
            if (!foiPedida) {
                ++vistorias;
                mudanca.notify_all();
            }
        }
    }
};

Recarga::Recarga(std::string caminho, Aviso aviso, std::chrono::milliseconds intervalo)
    : d_(std::make_unique<Interno>(std::move(caminho), std::move(aviso), intervalo))
{
    d_->marca = Marca::tomar(d_->caminho);
    d_->servido = std::make_unique<AcervoServido>(carregarDoArquivo(d_->caminho));
    d_->linha = std::thread([this] { d_->rodar(); });
}

Recarga::~Recarga()
{
    {
        const std::lock_guard guarda(d_->trava);
        d_->fim = true;
    }
    d_->mudanca.notify_all();
    d_->linha.join();
}

const AcervoServido& Recarga::servido() const
{
    return *d_->servido;
}

void Recarga::pedir(std::string motivo)
{
    {
        const std::lock_guard guarda(d_->trava);
        d_->pedida = true;
        d_->motivoPedido = std::move(motivo);
    }
    d_->mudanca.notify_all();
}

std::uint64_t Recarga::tentativas() const
{
    const std::lock_guard guarda(d_->trava);
    return d_->tentativas;
}

bool Recarga::esperarTentativas(std::uint64_t n, std::chrono::milliseconds prazo) const
{
    std::unique_lock guarda(d_->trava);
    return d_->mudanca.wait_for(guarda, prazo, [&] { return d_->tentativas >= n; });
}

std::uint64_t Recarga::vistorias() const
{
    const std::lock_guard guarda(d_->trava);
    return d_->vistorias;
}

bool Recarga::esperarVistorias(std::uint64_t n, std::chrono::milliseconds prazo) const
{
    std::unique_lock guarda(d_->trava);
    return d_->mudanca.wait_for(guarda, prazo, [&] { return d_->vistorias >= n; });
}

}  // namespace servidor
