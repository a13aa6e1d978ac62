#include "server/acervo/recarga.h"

#include "server/acervo/banco.h"
#include "server/acervo/carregar_acervo.h"
#include "server/base/formato.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace servidor {

namespace {

// What tells one state of the store from another: which file stands at the
// path, and SQLite's count of commits made to it by other connections.
struct Marca final {
    bool existe = false;
    dev_t dispositivo = 0;
    ino_t inode = 0;
    std::int64_t versao = -1;  // -1: not read (locked at that moment)

    bool mesmoArquivo(const Marca& m) const
    {
        return existe == m.existe && dispositivo == m.dispositivo && inode == m.inode;
    }
};

// A connection of its own, kept open: PRAGMA data_version only moves for
// commits seen from the same connection.
class Vigilancia final {
public:
    explicit Vigilancia(std::string caminho) : caminho_(std::move(caminho)) {}
    ~Vigilancia() { fechar(); }
    Vigilancia(const Vigilancia&) = delete;
    Vigilancia& operator=(const Vigilancia&) = delete;

    Marca ler()
    {
        Marca m;
        struct stat st {};
        if (::stat(caminho_.c_str(), &st) != 0) {
            fechar();
            return m;
        }
        m.existe = true;
        m.dispositivo = st.st_dev;
        m.inode = st.st_ino;
        if (!db_ || !aberto_.mesmoArquivo(m)) {
            fechar();
            if (sqlite3_open_v2(caminho_.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr)
                != SQLITE_OK) {
                fechar();
                return m;
            }
            sqlite3_busy_timeout(db_, 100);
            aberto_ = m;
        }
        sqlite3_stmt* st2 = nullptr;
        if (sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &st2, nullptr) == SQLITE_OK
            && sqlite3_step(st2) == SQLITE_ROW)
            m.versao = sqlite3_column_int64(st2, 0);
        sqlite3_finalize(st2);
        return m;
    }

private:
    void fechar()
    {
        sqlite3_close(db_);
        db_ = nullptr;
    }

    std::string caminho_;
    sqlite3* db_ = nullptr;
    Marca aberto_;
};

bool mudou(const Marca& antes, const Marca& agora)
{
    if (!antes.mesmoArquivo(agora))
        return true;
    return antes.versao >= 0 && agora.versao >= 0 && antes.versao != agora.versao;
}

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
    Banco banco(caminho, Banco::Modo::leitura);
    return std::make_shared<const Acervo>(carregarAcervo(banco));
}

struct Recarga::Interno final {
    std::string caminho;
    Aviso aviso;
    std::chrono::milliseconds intervalo;
    Vigilancia vigilancia;
    Marca marca;
    std::unique_ptr<AcervoServido> servido;

    mutable std::mutex trava;
    mutable std::condition_variable mudanca;
    bool pedida = false;
    bool fim = false;
    std::uint64_t tentativas = 0;
    std::thread linha;

    Interno(std::string c, Aviso a, std::chrono::milliseconds i)
        : caminho(std::move(c)), aviso(std::move(a)), intervalo(i), vigilancia(caminho)
    {
    }

    void carregar(const char* motivo)
    {
        // The mark is taken before reading: a change made during the load is seen next time.
        marca = vigilancia.ler();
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
            guarda.unlock();
            if (foiPedida) {
                carregar("SIGHUP");
            } else {
                const Marca agora = vigilancia.ler();
                if (mudou(marca, agora))
                    carregar(agora.existe ? "o arquivo mudou" : "o arquivo sumiu");
                else if (agora.versao >= 0)
                    marca.versao = agora.versao;
            }
            guarda.lock();
        }
    }
};

Recarga::Recarga(std::string caminho, Aviso aviso, std::chrono::milliseconds intervalo)
    : d_(std::make_unique<Interno>(std::move(caminho), std::move(aviso), intervalo))
{
    d_->marca = d_->vigilancia.ler();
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

void Recarga::pedir()
{
    {
        const std::lock_guard guarda(d_->trava);
        d_->pedida = true;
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

}  // namespace servidor
