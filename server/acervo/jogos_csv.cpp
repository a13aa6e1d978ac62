/*
 * Reads a contest's matches, or new shares for them, from CSV, gathering the reason for each
 * refused line instead of stopping at the first. lerJogos and lerPercentuais both give cadaLinha a
 * function that judges one row and returns a reason, or nothing once the row is stored. Each call
 * keeps one Ordens across its rows to catch a repeated order. Only the file of matches has to be
 * complete, so lerJogos alone asks Ordens at the end what is missing. Shares are integers in
 * tenths of a percent, which keeps their sums exact.
 */
#include "server/acervo/jogos_csv.h"

#include "server/acervo/ler_csv.h"
#include "server/acervo/tabela_csv.h"

#include <charconv>

namespace servidor {

namespace {

// The values follow the two lists of names lerJogos gives cadaLinha, required ones first, so they
// must change together. lerPercentuais has another list and uses plain numbers: there pct1 is
// column 1, not 3.
enum Coluna : std::size_t { ordem, time1, time2, pct1, pctx, pct2 };

// The rows of one file and the line that gave each order.
class Ordens final {
public:
    // The order of the line, or why it is refused.
    OuErro<int> ler(std::string_view texto, std::int64_t linha)
    {
        int n = 0;
        const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), n);
        // from_chars stops at the first character it cannot use, so `fim` must reach the end: "7x"
        // yields 7 but is refused, while "07" passes as 7.
        if (texto.empty() || erro != std::errc() || fim != texto.data() + texto.size() || n < 1 || n > jogosPorConcurso)
            return Erro{"ordem inválida: " + citarCampo(texto) + " (de 1 a 14)"};
        std::int64_t& antes = linhas_[std::size_t(n - 1)];
        if (antes != 0)
            return Erro{"o jogo " + std::to_string(n) + " já veio na linha " + std::to_string(antes)};
        // Marked before the rest of the row is checked: if a team name is refused later, the order
        // still counts as seen, and faltando() does not report the same match again.
        antes = linha;
        return n;
    }

    // Empty when all the orders came. Without 3 and 7 it gives "12 jogos em vez de 14 (faltam os
    // jogos 3, 7)"; without 3 alone, "13 jogos em vez de 14 (falta o jogo 3)".
    std::string faltando() const
    {
        std::string t;
        int quantos = 0;
        for (int j = 0; j < jogosPorConcurso; ++j)
            if (linhas_[std::size_t(j)] == 0)
                t += (quantos++ ? ", " : "") + std::to_string(j + 1);
        return quantos == 0 ? std::string()
                            : std::to_string(jogosPorConcurso - quantos) + " jogos em vez de 14 (falta"
                                  + (quantos > 1 ? "m os jogos " : " o jogo ") + t + ")";
    }

private:
    std::array<std::int64_t, jogosPorConcurso> linhas_{};
};

// The three shares from column `primeira` on.
OuErro<Percentuais> lerTres(const TabelaCsv& t, std::size_t primeira)
{
    int valores[3] = {};
    const char* nomes[] = {"pct1", "pctx", "pct2"};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string_view texto = t.campo(primeira + i);
        const auto v = lerPercentual(texto);
        if (!v)
            return Erro{std::string(nomes[i]) + " inválido: " + citarCampo(texto)
                        + " (de 0 a 100, com no máximo uma casa decimal)"};
        valores[i] = *v;
    }
    // Both limits are included: 47,5 + 30 + 21,5 is 475 + 300 + 215 = 990 and passes, 989 does
    // not.
    const int soma = valores[0] + valores[1] + valores[2];
    if (soma < 1000 - toleranciaDaSoma || soma > 1000 + toleranciaDaSoma)
        return Erro{"os percentuais somam " + textoPercentual(soma) + " % (devem somar 100 %, de "
                    + textoPercentual(1000 - toleranciaDaSoma) + " a " + textoPercentual(1000 + toleranciaDaSoma)
                    + ")"};
    return Percentuais{valores[0], valores[1], valores[2]};
}

OuErro<std::string> lerTime(const TabelaCsv& t, std::size_t coluna)
{
    const std::string nome = coluna == time1 ? "time1" : "time2";
    const std::string_view texto = t.campo(coluna);
    if (texto.empty())
        return Erro{nome + " vazio"};
    if (!textoLimpo(texto))
        return Erro{nome + " com caracteres de controle ou que não são UTF-8: " + citarCampo(texto)};
    // The limit is in characters, not bytes, so accented letters do not shorten the name allowed.
    if (caracteres(texto) > maiorNomeDeTime)
        return Erro{nome + " com mais de " + std::to_string(maiorNomeDeTime) + " caracteres: " + citarCampo(texto)};
    return std::string(texto);
}

// Every reason by line: `cabecalho` may refuse the header (throwing
// ErroCsv), `ler` each line.
template <class C, class F>
std::vector<Rejeicao> cadaLinha(std::istream& entrada, std::vector<std::string> obrigatorias,
                                std::vector<std::string> opcionais, C&& cabecalho, F&& ler)
{
    std::vector<Rejeicao> rejeitadas;
    try {
        TabelaCsv t(entrada, std::move(obrigatorias), std::move(opcionais));
        cabecalho(t);
        while (t.proxima()) {
            // A row the table itself refuses does not reach `ler`, so its order stays unmarked and
            // lerJogos also lists that match as missing.
            if (t.erro())
                rejeitadas.push_back({t.numero(), *t.erro()});
            else if (auto motivo = ler(t))
                rejeitadas.push_back({t.numero(), std::move(*motivo)});
        }
    } catch (const ErroCsv& e) {
        // An ErroCsv ends the reading but becomes one more entry, after the rows already refused;
        // callers get a report, not this exception.
        rejeitadas.push_back({e.linha(), e.what()});
    }
    return rejeitadas;
}

}  // namespace

std::optional<int> lerPercentual(std::string_view t)
{
    const auto separador = t.find_first_of(",.");
    const std::string_view inteiros = t.substr(0, separador);
    const std::string_view decimal = separador == std::string_view::npos ? "" : t.substr(separador + 1);
    // A separator needs exactly one digit after it: "47," and "47,55" are both refused.
    if (inteiros.empty() || inteiros.size() > 3 || decimal.size() > 1
        || (separador != std::string_view::npos && decimal.empty()))
        return std::nullopt;
    // Refuses signs, spaces and a second separator; after it, from_chars has one to three digits
    // to read, so its result needs no check.
    for (const char c : std::string(inteiros) + std::string(decimal))
        if (c < '0' || c > '9')
            return std::nullopt;
    int v = 0;
    std::from_chars(inteiros.data(), inteiros.data() + inteiros.size(), v);
    // "47,5" becomes 47 * 10 + 5 = 475 and "47" becomes 470; "100,1" gives 1001, over the limit
    // below.
    v = v * 10 + (decimal.empty() ? 0 : decimal[0] - '0');
    if (v > 1000)
        return std::nullopt;
    return v;
}

std::string textoPercentual(int decimos)
{
    return std::to_string(decimos / 10) + (decimos % 10 ? "," + std::to_string(decimos % 10) : "");
}

JogosLidos lerJogos(std::istream& entrada)
{
    JogosLidos lidos;
    Ordens ordens;
    bool comPercentuais = false;
    const auto cabecalho = [&](const TabelaCsv& t) {
        // Set from the header, before the first row is read, since the row function below relies
        // on it to know whether the three shares are there.
        comPercentuais = t.tem(pct1) || t.tem(pctx) || t.tem(pct2);
        if (comPercentuais && !(t.tem(pct1) && t.tem(pctx) && t.tem(pct2)))
            throw ErroCsv(1, "pct1, pctx e pct2 vêm juntos no cabeçalho, ou nenhum deles");
    };
    lidos.rejeitadas = cadaLinha(entrada, {"ordem", "time1", "time2"}, {"pct1", "pctx", "pct2"}, cabecalho,
                                 [&](const TabelaCsv& t) -> std::optional<std::string> {
                                     const auto n = ordens.ler(t.campo(ordem), t.numero());
                                     if (const Erro* e = std::get_if<Erro>(&n))
                                         return e->motivo;
                                     JogoDoArquivo j;
                                     for (const std::size_t c : {time1, time2}) {
                                         auto nome = lerTime(t, c);
                                         if (const Erro* e = std::get_if<Erro>(&nome))
                                             return e->motivo;
                                         (c == time1 ? j.time1 : j.time2) = std::get<std::string>(nome);
                                     }
                                     if (comPercentuais) {
                                         const auto p = lerTres(t, pct1);
                                         if (const Erro* e = std::get_if<Erro>(&p))
                                             return e->motivo;
                                         j.percentuais = std::get<Percentuais>(p);
                                     }
                                     // Stored only once the whole row is good; a refused row
                                     // leaves its slot with empty names.
                                     lidos.jogos[std::size_t(std::get<int>(n) - 1)] = std::move(j);
                                     return std::nullopt;
                                 });
    const bool cabecalhoRuim = !lidos.rejeitadas.empty() && lidos.rejeitadas.front().linha == 1;
    if (const std::string falta = ordens.faltando(); !falta.empty() && !cabecalhoRuim)
        lidos.rejeitadas.push_back({0, falta});
    return lidos;
}

PercentuaisLidos lerPercentuais(std::istream& entrada)
{
    PercentuaisLidos lidos;
    // Used only against repeated orders: a file with shares for some of the matches is good, so
    // faltando() is not asked.
    Ordens ordens;
    lidos.rejeitadas = cadaLinha(
        entrada, {"ordem", "pct1", "pctx", "pct2"}, {}, [](const TabelaCsv&) {},
        [&](const TabelaCsv& t) -> std::optional<std::string> {
            const auto n = ordens.ler(t.campo(0), t.numero());
            if (const Erro* e = std::get_if<Erro>(&n))
                return e->motivo;
            const auto p = lerTres(t, 1);
            if (const Erro* e = std::get_if<Erro>(&p))
                return e->motivo;
            lidos.porOrdem.emplace_back(std::get<int>(n), std::get<Percentuais>(p));
            return std::nullopt;
        });
    return lidos;
}

}  // namespace servidor
