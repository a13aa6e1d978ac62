#pragma once

#include <string>

namespace servidor {

// A store written beside its final place, under a name of its own, and put
// there in one step once whole: whoever opens the final name meets the old
// file or the new one, never half of one, and a writer killed midway leaves
// only its own file behind, which blocks nothing.
class ArquivoNovo final {
public:
    // Creates the empty file beside `destino`, readable as a file that
    // SQLite creates would be. Throws ErroBanco.
    explicit ArquivoNovo(std::string destino);
    ~ArquivoNovo();  // the file and its journals removed, unless put in place
    ArquivoNovo(const ArquivoNovo&) = delete;
    ArquivoNovo& operator=(const ArquivoNovo&) = delete;

    const std::string& provisorio() const { return provisorio_; }
    // A message with the file named as the operator named it, not as it was while being written.
    std::string comNomeFinal(std::string texto) const;

    // Written to disk, then put at `destino` unless a file is there already
    // (false then, and the new one is dropped).
    bool colocar();
    // The same, over whatever is at `destino`, which keeps its owner and mode.
    void substituir();

private:
    void gravarEmDisco();
    void sincronizarPasta();

    std::string destino_;
    std::string provisorio_;
    bool colocado_ = false;
};

}  // namespace servidor
