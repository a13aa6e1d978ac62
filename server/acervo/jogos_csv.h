#pragma once

// The two files of a contest: its 14 matches, and the public's shares
// during the week. Their format is in README-jogos.md.

#include "server/acervo/rejeicao.h"
#include "server/busca/mascara.h"

#include <array>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace servidor {

// The public's shares of one match, in tenths of a percent.
struct Percentuais final {
    int pct1 = 0;
    int pctX = 0;
    int pct2 = 0;
    bool operator==(const Percentuais&) const = default;
};

inline constexpr std::size_t maiorNomeDeTime = 40;  // characters
// Three shares each rounded to a whole percent can add up to 99 or 101:
// a sum from 99 % to 101 % is taken as it is, anything further is a typo.
inline constexpr int toleranciaDaSoma = 10;  // tenths

// "47", "47,5" or "47.5" as tenths of a percent, from 0 to 1000; nothing for
// anything else (a sign, two decimals, a space inside).
std::optional<int> lerPercentual(std::string_view texto);
// "47,5" or "47".
std::string textoPercentual(int decimos);

struct JogoDoArquivo final {
    std::string time1;
    std::string time2;
    std::optional<Percentuais> percentuais;  // when the file has the shares
};

struct JogosLidos final {
    std::array<JogoDoArquivo, jogosPorConcurso> jogos{};  // by order, 1 to 14
    std::vector<Rejeicao> rejeitadas;                     // empty when the file is good
};

// A contest's matches: header ordem;time1;time2, and optionally pct1;pctx;pct2.
JogosLidos lerJogos(std::istream& entrada);

struct PercentuaisLidos final {
    std::vector<std::pair<int, Percentuais>> porOrdem;  // in the file's order
    std::vector<Rejeicao> rejeitadas;
};

// New shares for some of the matches: header ordem;pct1;pctx;pct2.
PercentuaisLidos lerPercentuais(std::istream& entrada);

}  // namespace servidor
