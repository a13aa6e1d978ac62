// The season's files as their commands read them: a contest's matches, the
// public's shares, the shops. A file is refused with reasons of one line
// each, by line number in the file's order, or read within every bound the
// format page gives; a share read is one that reads back the same.
//
// The first byte picks the reader: 0 the matches, 1 the shares, 2 the shops
// (imported into a store in memory), 3 one share's text alone.
#include "fuzz/servidor/apoio.h"
#include "server/acervo/esquema.h"
#include "server/acervo/jogos_csv.h"
#include "server/acervo/lotericas.h"
#include "server/acervo/tabela_csv.h"

#include <algorithm>
#include <set>
#include <sstream>

using namespace servidor;

namespace {

void conferirRejeicoes(const std::vector<Rejeicao>& rejeitadas, std::string_view texto)
{
    // One more than the line breaks, so "a\nb" counts as 2 lines. The bound below lets a reason
    // stand one line past that, here at 3.
    const auto linhas = std::int64_t(std::count(texto.begin(), texto.end(), '\n')) + 1;
    std::int64_t anterior = 0;
    for (std::size_t i = 0; i < rejeitadas.size(); ++i) {
        const Rejeicao& r = rejeitadas[i];
        fuzz::exigir(fuzz::motivoDeUmaLinha(r.motivo), "a reason is one line, without ';'");
        fuzz::exigir(r.linha >= 0 && r.linha <= linhas + 1, "a reason's line is in the file");
        if (r.linha == 0) {
            fuzz::exigir(i + 1 == rejeitadas.size(), "the file's own reason comes last");
        } else {
            // Strictly greater, so a second reason for the same line fails as well as one out of
            // order.
            fuzz::exigir(r.linha > anterior, "reasons come in the file's order, one a line");
            anterior = r.linha;
        }
    }
}

// Shares are whole tenths of a percent: 45.5 % is 455, and 100 % is 1000. Rounded thirds, 333
// three times, add up to 999, which is why the sum is given a tolerance.
void conferirPercentuais(const Percentuais& p)
{
    for (const int v : {p.pct1, p.pctX, p.pct2})
        fuzz::exigir(v >= 0 && v <= 1000, "a share from 0 to 100 %");
    const int soma = p.pct1 + p.pctX + p.pct2;
    fuzz::exigir(soma >= 1000 - toleranciaDaSoma && soma <= 1000 + toleranciaDaSoma, "shares add up to 100 % or so");
}

void jogos(std::string_view texto)
{
    // The braces matter: with parentheses around std::string(texto) this would declare a function,
    // not a stream.
    std::istringstream entrada{std::string(texto)};
    const JogosLidos lidos = lerJogos(entrada);
    conferirRejeicoes(lidos.rejeitadas, texto);
    if (!lidos.rejeitadas.empty())
        return;
    // The first match sets what the others must do, shares or none. Indexing it relies on a file
    // read without refusals having at least one match.
    const bool comPercentuais = lidos.jogos[0].percentuais.has_value();
    for (const JogoDoArquivo& j : lidos.jogos) {
        for (const std::string* time : {&j.time1, &j.time2})
            fuzz::exigir(!time->empty() && textoLimpo(*time) && caracteres(*time) <= maiorNomeDeTime,
                         "a team's name is 1 to 40 clean characters");
        fuzz::exigir(j.percentuais.has_value() == comPercentuais, "every match has shares, or none");
        if (j.percentuais)
            conferirPercentuais(*j.percentuais);
    }
}

void percentuais(std::string_view texto)
{
    std::istringstream entrada{std::string(texto)};
    const PercentuaisLidos lidos = lerPercentuais(entrada);
    conferirRejeicoes(lidos.rejeitadas, texto);
    if (!lidos.rejeitadas.empty())
        return;
    std::set<int> ordens;
    for (const auto& [ordem, p] : lidos.porOrdem) {
        // insert(...).second is false for a number already seen, which is how a repeated match is
        // caught.
        fuzz::exigir(ordem >= 1 && ordem <= 14 && ordens.insert(ordem).second, "each match from 1 to 14, once");
        conferirPercentuais(p);
    }
}

void lotericas(std::string_view texto)
{
    // A new store for each input: shops left from an earlier one would upset the count that must
    // be 0 after a refusal. The schema has to be there before the import and the query.
    Banco banco(":memory:", Banco::Modo::criar);
    criarEsquema(banco);
    std::istringstream entrada{std::string(texto)};
    const Mudanca m = importarLotericas(banco, entrada);
    conferirRejeicoes(m.rejeitadas, texto);
    // The shops are checked as they stand in the store, not as the import reports them. The column
    // numbers below follow this list: 0 is codigo, 4 is uf.
    Instrucao st = banco.preparar("SELECT codigo, nome, endereco, cidade, uf, telefone FROM loterica");
    int quantas = 0;
    while (st.passo()) {
        ++quantas;
        fuzz::exigir(codigoDeLotericaValido(st.vista(0)), "a shop's code of the allowed characters");
        for (int c = 1; c < 6; ++c)
            fuzz::exigir(textoLimpo(st.vista(c)) && st.vista(c).find_first_of("\r\n;") == std::string_view::npos,
                         "a shop's fields clean, one line each");
        fuzz::exigir(st.vista(4).size() == 2, "a state of two letters");
    }
    // All or nothing: one refused line is enough for the table to have to be empty.
    fuzz::exigir(m.rejeitadas.empty() || quantas == 0, "a refused file writes no shop");
}

void umPercentual(std::string_view texto)
{
    const auto v = lerPercentual(texto);
    if (!v)
        return;
    fuzz::exigir(*v >= 0 && *v <= 1000, "a share from 0 to 100 %");
    // The values are compared, not the texts, so the input need not be spelled the way
    // textoPercentual writes it.
    fuzz::exigir(lerPercentual(textoPercentual(*v)) == v, "a share written reads back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    // An empty input has no byte to pick the reader with, and one above 65536 bytes is passed
    // over.
    if (tamanho == 0 || tamanho > 64 * 1024)
        return 0;
    const std::string_view texto(reinterpret_cast<const char*>(dados) + 1, tamanho - 1);
    // The remainder lets any byte pick a reader, digits included: '0' is 48 and gives 0, '3' is 51
    // and gives 3. The default below is therefore just the case 3.
    switch (dados[0] % 4) {
    case 0:
        jogos(texto);
        break;
    case 1:
        percentuais(texto);
        break;
    case 2:
        lotericas(texto);
        break;
    default:
        umPercentual(texto);
    }
    return 0;
}
