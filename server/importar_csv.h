#pragma once

#include "server/banco.h"

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace servidor {

struct Rejeicao final {
    int linha = 0;  // counted from 1, the header included
    std::string motivo;
};

struct RelatorioImportacao final {
    int importados = 0;
    std::vector<Rejeicao> rejeitadas;
};

// Adds the good rows of the CSV to the current contest, all in one
// transaction, and reports every bad row; the format is in README-csv.md.
// A missing or wrong header imports nothing and throws ErroBanco.
RelatorioImportacao importarCsv(Banco& banco, std::istream& csv);

// "12,50", "12.50" or "12" as centavos; nothing for anything else.
std::optional<std::int64_t> lerPreco(std::string_view texto);

}  // namespace servidor
