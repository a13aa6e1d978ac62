#include "server/acervo/leitura_adiante.h"

namespace servidor {

namespace {

// Lines a batch, and batches ready at most: enough to keep the writer fed
// through a slow stretch of the file, little enough to count for nothing
// in memory, and close enough to the writer that what the reader has read
// of the file says how far the import went.
constexpr std::size_t linhasPorLote = 256;
constexpr std::size_t lotesProntos = 4;

}  // namespace

LeituraAdiante::LeituraAdiante(LeitorCsv& leitor, std::function<void(LinhaLida&)> conferir)
    : leitor_(leitor), conferir_(std::move(conferir)), linha_([this] { ler(); })
{}

LeituraAdiante::~LeituraAdiante()
{
    {
        const std::lock_guard guarda(trava_);
        parar_ = true;
    }
    mudou_.notify_all();
    linha_.join();
}

void LeituraAdiante::ler()
{
    try {
        std::vector<LinhaLida> lote;
        lote.reserve(linhasPorLote);
        while (auto lida = leitor_.proxima()) {
            conferir_(*lida);
            lote.push_back(std::move(*lida));
            if (lote.size() == linhasPorLote) {
                if (!entregar(std::move(lote)))
                    return;
                lote = {};
                lote.reserve(linhasPorLote);
            }
        }
        if (!lote.empty() && !entregar(std::move(lote)))
            return;
    } catch (...) {
        const std::lock_guard guarda(trava_);
        erro_ = std::current_exception();
    }
    {
        const std::lock_guard guarda(trava_);
        fim_ = true;
    }
    mudou_.notify_all();
}

bool LeituraAdiante::entregar(std::vector<LinhaLida>&& lote)
{
    std::unique_lock guarda(trava_);
    mudou_.wait(guarda, [this] { return parar_ || prontos_.size() < lotesProntos; });
    if (parar_)
        return false;
    prontos_.push_back(std::move(lote));
    guarda.unlock();
    mudou_.notify_all();
    return true;
}

std::vector<LinhaLida> LeituraAdiante::proximas()
{
    std::unique_lock guarda(trava_);
    mudou_.wait(guarda, [this] { return fim_ || !prontos_.empty(); });
    if (prontos_.empty()) {
        if (erro_)
            std::rethrow_exception(erro_);
        return {};
    }
    std::vector<LinhaLida> lote = std::move(prontos_.front());
    prontos_.pop_front();
    guarda.unlock();
    mudou_.notify_all();
    return lote;
}

}  // namespace servidor
