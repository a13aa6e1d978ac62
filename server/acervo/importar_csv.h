#pragma once

#include "server/acervo/banco.h"
#include "server/base/erro.h"
#include "server/busca/mascara.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace servidor {

// One pool as a line of the CSV gives it; the format is in README-csv.md.
struct LinhaCsv final {
    std::string loterica;
    std::optional<std::string> codigo;  // codigo_bolao, when the file has that column
    std::int64_t precoCota = 0;         // centavos
    int cotas = 0;
    int disponiveis = 0;
    Mascara jogos = 0;  // the 14 matches, without the triple signs

    bool operator==(const LinhaCsv&) const = default;
};

// The fields of a line in the order of the header.
inline constexpr std::size_t camposObrigatorios = 4 + jogosPorConcurso;
struct CabecalhoCsv final {
    // Where codigo_loterica, preco_cota, cotas, cotas_disponiveis and j1 to
    // j14 stand in a line, in that order.
    std::array<std::size_t, camposObrigatorios> posicao{};
    std::optional<std::size_t> posicaoCodigo;  // codigo_bolao
    std::size_t campos = 0;
};

// The header's name for each of CabecalhoCsv::posicao, and the optional one.
const std::array<std::string, camposObrigatorios>& nomesDosCampos();
inline constexpr std::string_view campoCodigo = "codigo_bolao";

OuErro<CabecalhoCsv> lerCabecalho(std::string_view linha);
OuErro<LinhaCsv> lerLinha(const CabecalhoCsv& cabecalho, std::string_view linha);

// A file that cannot be read as a whole: no header, a bad header, a read error.
class ErroCsv final : public std::runtime_error {
public:
    ErroCsv(std::int64_t linha, const std::string& motivo) : std::runtime_error(motivo), linha_(linha) {}
    std::int64_t linha() const { return linha_; }

private:
    std::int64_t linha_;
};

struct LinhaLida final {
    std::int64_t numero = 0;  // counted from 1, the header included
    OuErro<LinhaCsv> conteudo;
};

// Reads a CSV line by line: the header when made, then each line that is
// not blank. Throws ErroCsv.
class LeitorCsv final {
public:
    explicit LeitorCsv(std::istream& entrada);
    const CabecalhoCsv& cabecalho() const { return cabecalho_; }
    // Nothing at the end of the file.
    std::optional<LinhaLida> proxima();

private:
    std::istream& entrada_;
    CabecalhoCsv cabecalho_;
    std::int64_t numero_ = 1;
    std::string texto_;
};

struct Rejeicao final {
    std::int64_t linha = 0;  // counted from 1, the header included
    std::string motivo;
};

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

// "12,50", "12.50" or "12" as centavos; nothing for anything else.
std::optional<std::int64_t> lerPreco(std::string_view texto);

}  // namespace servidor
