#pragma once

#include "server/busca/acervo_servido.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace servidor {

// The store at `caminho`, read whole. Throws ErroBanco when it cannot be
// served (missing, locked, corrupt, not a store of this server).
std::shared_ptr<const Acervo> carregarDoArquivo(const std::string& caminho);

// "concurso N: X bolões de Y lotéricas", as the log says what is served.
std::string resumo(const Acervo& a);

// Serves the store at a path and reads it again, in a thread of its own,
// when asked (SIGHUP) and when the file changes: another file put in its
// place, or a write committed to it (an import, say), seen within about
// `intervalo`. Requests go on being answered from the old set during the
// load; the new one takes its place in one step. A load that fails keeps
// the old set, and `aviso` says why.
class Recarga final {
public:
    using Aviso = std::function<void(std::string)>;

    // Loads the store once before returning, and throws as carregarDoArquivo() does.
    Recarga(std::string caminho, Aviso aviso, std::chrono::milliseconds intervalo = std::chrono::seconds(1));
    ~Recarga();
    Recarga(const Recarga&) = delete;
    Recarga& operator=(const Recarga&) = delete;

    const AcervoServido& servido() const;
    // Coalesced with one that is waiting; `motivo` is what the log says the
    // load is for (the last one asked, when several wait).
    void pedir(std::string motivo = "SIGHUP");

    // Loads ended since the start, whether they worked or not; and waits,
    // for at most `prazo`, until there have been at least `n`.
    std::uint64_t tentativas() const;
    bool esperarTentativas(std::uint64_t n, std::chrono::milliseconds prazo) const;
    // The same for the watch's looks at the file, each ended (and its load,
    // if it saw a change) once counted: a look counted after a change began
    // after it too once two more are.
    std::uint64_t vistorias() const;
    bool esperarVistorias(std::uint64_t n, std::chrono::milliseconds prazo) const;

private:
    struct Interno;
    std::unique_ptr<Interno> d_;
};

}  // namespace servidor
