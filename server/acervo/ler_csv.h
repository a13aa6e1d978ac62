#pragma once

// Reading the pools' CSV: its header, its lines, and what is wrong with a
// bad one. The format is in README-csv.md.

#include "server/acervo/tabela_csv.h"
#include "server/base/erro.h"
#include "server/busca/mascara.h"

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace servidor {

// One pool as a line of the CSV gives it.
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
    // An empty codigo_bolao is a pool without a code, as a shop's whole list
    // written out gives it; elsewhere it is a mistake.
    bool codigoVazioSemCodigo = false;
};

// The header's name for each of CabecalhoCsv::posicao, and the optional one.
const std::array<std::string, camposObrigatorios>& nomesDosCampos();
inline constexpr std::string_view campoCodigo = "codigo_bolao";

OuErro<CabecalhoCsv> lerCabecalho(std::string_view linha);
OuErro<LinhaCsv> lerLinha(const CabecalhoCsv& cabecalho, std::string_view linha);

struct LinhaLida final {
    std::int64_t numero = 0;  // counted from 1, the header included
    OuErro<LinhaCsv> conteudo;
};

// Reads a CSV line by line: the header when made, then each line that is
// not blank. Throws ErroCsv.
class LeitorCsv final {
public:
    explicit LeitorCsv(std::istream& entrada, bool codigoVazioSemCodigo = false);
    const CabecalhoCsv& cabecalho() const { return cabecalho_; }
    // Nothing at the end of the file.
    std::optional<LinhaLida> proxima();

private:
    std::istream& entrada_;
    CabecalhoCsv cabecalho_;
    std::int64_t numero_ = 1;
    std::string texto_;
};

// "12,50", "12.50" or "12" as centavos; nothing for anything else.
std::optional<std::int64_t> lerPreco(std::string_view texto);

// A field's text inside a reason: quoted, cut when long, and with control
// bytes shown as "?" so that the reason stays one readable line.
std::string citarCampo(std::string_view t);

}  // namespace servidor
