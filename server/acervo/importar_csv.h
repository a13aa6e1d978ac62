#pragma once

#include "server/acervo/banco.h"
#include "server/acervo/ler_csv.h"
#include "server/acervo/rejeicao.h"

#include <chrono>
#include <string>
#include <vector>

namespace servidor {

struct RelatorioImportacao final {
    int importados = 0;    // pools added or replaced
    int substituidos = 0;  // of those, the ones that replaced a pool with the same code
    int inalterados = 0;   // lines that were already in the store as they are
    std::vector<Rejeicao> rejeitadas;
    bool esquemaAtualizado = false;  // a version 1 store was brought to the current schema first
};

// Checks the store's integrity, then adds the good lines of the CSV to the
// current contest, all in one transaction, and reports every bad line. A
// line whose shop and codigo_bolao name a pool already in the contest
// replaces it. A missing or wrong header, a damaged, locked or full store
// imports nothing and throws ErroBanco; every message names `nome` (the
// file) and, where there is one, the line.
RelatorioImportacao importarCsv(Banco& banco, std::istream& csv, const std::string& nome);

// The same from files: the store must exist.
RelatorioImportacao importarArquivo(const std::string& banco, const std::string& arquivo,
                                    std::chrono::milliseconds espera = esperaPadrao);

// "3 bolões importados (1 substituído), 2 já estavam no banco, 1 linha rejeitada".
std::string resumoDaImportacao(const RelatorioImportacao& r);

}  // namespace servidor
