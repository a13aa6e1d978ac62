/*
 * Opens a new contest, in an existing store or one made for it, and changes the percentages or
 * results of a contest's 14 matches. Each change parses its input first, then brings the schema up
 * to date, then does its reads and writes in one write transaction that ends with confirmar(). Bad
 * lines in a match or percentage file come back in the Mudanca with nothing written, while a
 * request that cannot be met throws Recusa. At most one contest is expected to be current, the row
 * with atual = 1; opening another moves that mark.
 */
#include "server/acervo/concurso.h"

#include "server/acervo/esquema.h"
#include "server/acervo/arquivo_novo.h"
#include "server/base/formato.h"

#include <optional>

namespace servidor {

namespace {

std::optional<int> atualSeHouver(Banco& banco)
{
    Instrucao st = banco.preparar("SELECT numero FROM concurso WHERE atual = 1");
    return st.passo() ? std::optional<int>(int(st.inteiro(0))) : std::nullopt;
}

int ultimoConcurso(Banco& banco)
{
    // max() over an empty table is NULL; coalesce turns it into 0, so a store without contests
    // accepts any number from 1 up.
    Instrucao st = banco.preparar("SELECT coalesce(max(numero), 0) FROM concurso");
    return st.passo() ? int(st.inteiro(0)) : 0;
}

std::int64_t boloesDoConcurso(Banco& banco, int numero)
{
    Instrucao st = banco.preparar("SELECT count(*) FROM bolao WHERE concurso = ?1");
    st.ligar(1, numero);
    return st.passo() ? st.inteiro(0) : 0;
}

// What a results text holds, "-" for an annulled match.
std::string lerResultados(const std::string& texto)
{
    std::string r;
    for (const char c : texto) {
        if (c != '1' && c != 'X' && c != 'x' && c != '2' && c != '-') {
            // Emptying the text makes the length test below refuse a bad character too: "1X2?"
            // ends with length 0, "1X2" with 3, and neither is 14.
            r.clear();
            break;
        }
        r += c == 'x' ? 'X' : c;
    }
    if (r.size() != std::size_t(jogosPorConcurso))
        throw Recusa("resultados inválidos: \"" + texto
                     + "\" (14 caracteres, um por jogo na ordem: 1, X, 2, ou - para um jogo anulado)");
    return r;
}

}  // namespace

Mudanca abrirConcurso(Banco& banco, int numero, std::istream& jogos)
{
    JogosLidos lidos = lerJogos(jogos);
    if (!lidos.rejeitadas.empty())
        return {{}, std::move(lidos.rejeitadas)};
    if (numero < 1)
        throw Recusa("número de concurso inválido: " + std::to_string(numero));
    atualizarEsquema(banco);
    // The write transaction starts before the last number is read, so no other writer can add a
    // contest between the check and the INSERT.
    Transacao t(banco, Transacao::Tipo::escrita);
    if (const int ultimo = ultimoConcurso(banco); numero <= ultimo)
        throw Recusa("o concurso " + std::to_string(numero) + " não está acima do último do banco, o "
                     + std::to_string(ultimo));
    // Read before the UPDATE, after which no row has atual = 1 and the previous contest could no
    // longer be told.
    const std::optional<int> anterior = atualSeHouver(banco);
    banco.executar("UPDATE concurso SET atual = 0 WHERE atual = 1");
    banco.preparar("INSERT INTO concurso (numero, atual) VALUES (?1, 1)").ligar(1, numero).executar();
    Instrucao jogo = banco.preparar("INSERT INTO jogo (concurso, ordem, time1, time2, pct1, pctx, pct2) "
                                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    for (int j = 0; j < jogosPorConcurso; ++j) {
        const JogoDoArquivo& d = lidos.jogos[std::size_t(j)];
        // A match without percentages is stored with the default ones, which atualizarPercentuais
        // can replace later.
        const Percentuais p = d.percentuais.value_or(Percentuais{});
        jogo.ligar(1, numero).ligar(2, j + 1).ligar(3, d.time1).ligar(4, d.time2);
        jogo.ligar(5, p.pct1).ligar(6, p.pctX).ligar(7, p.pct2).executar();
    }
    std::string resumo = "concurso " + std::to_string(numero) + " aberto com 14 jogos"
                         + (lidos.jogos[0].percentuais ? ""
                                                       : " (percentuais zerados até o primeiro concurso percentuais)");
    if (anterior)
        resumo += "; o " + std::to_string(*anterior) + " passou a jogado, com "
                  + contagem(boloesDoConcurso(banco, *anterior), "bolão", "bolões") + " para os rankings";
    t.confirmar();
    return {resumo, {}};
}

// Builds the store under a provisional name and puts it in place only once its contest is open.
// When colocar() reports false, the contest is opened in the store found at the final path, under
// abrirConcurso's usual checks, so its number must be above the last one there.
Mudanca criarComConcurso(const std::string& caminho, int numero, std::istream& jogos)
{
    ArquivoNovo novo(caminho);
    Mudanca m;
    try {
        // The connection lives only inside this try block, so it is closed before colocar() is
        // called.
        Banco banco(novo.provisorio(), Banco::Modo::escrita);
        criarEsquema(banco);
        m = abrirConcurso(banco, numero, jogos);
    } catch (const ErroBanco& e) {
        throw ErroBanco(novo.comNomeFinal(e.what()), e.codigo());
    }
    if (!m.rejeitadas.empty())
        return m;
    if (novo.colocar())
        return m;
    // Another command made the store meanwhile: this one opens its contest there.
    jogos.clear();
    // The first abrirConcurso has already consumed the stream. clear() must come first, since
    // seekg() does nothing while the fail bit is set; the stream has to be seekable.
    jogos.seekg(0);
    Banco banco(caminho, Banco::Modo::escrita);
    return abrirConcurso(banco, numero, jogos);
}

Mudanca atualizarPercentuais(Banco& banco, std::istream& percentuais)
{
    PercentuaisLidos lidos = lerPercentuais(percentuais);
    if (!lidos.rejeitadas.empty())
        return {{}, std::move(lidos.rejeitadas)};
    atualizarEsquema(banco);
    Transacao t(banco, Transacao::Tipo::escrita);
    const int atual = concursoAtual(banco);
    Instrucao antes = banco.preparar("SELECT pct1, pctx, pct2 FROM jogo WHERE concurso = ?1 AND ordem = ?2");
    Instrucao gravar = banco.preparar(
        "UPDATE jogo SET pct1 = ?3, pctx = ?4, pct2 = ?5 WHERE concurso = ?1 AND ordem = ?2");
    int mudaram = 0;
    for (const auto& [ordem, p] : lidos.porOrdem) {
        antes.ligar(1, atual).ligar(2, ordem);
        if (!antes.passo())
            throw ErroBanco(banco.caminho() + ": o concurso atual não tem o jogo " + std::to_string(ordem));
        const Percentuais eram{int(antes.inteiro(0)), int(antes.inteiro(1)), int(antes.inteiro(2))};
        // Reset before the comparison, so that the continue path does it too: SQLite refuses new
        // bindings on a statement that has been stepped and not reset.
        antes.reiniciar();
        if (eram == p)
            continue;
        gravar.ligar(1, atual).ligar(2, ordem).ligar(3, p.pct1).ligar(4, p.pctX).ligar(5, p.pct2).executar();
        ++mudaram;
    }
    t.confirmar();
    // Matches the file lists but leaves as they were: 14 listed and 3 changed give 11. Matches it
    // does not list count in neither number.
    const int iguais = int(lidos.porOrdem.size()) - mudaram;
    if (mudaram == 0)
        return {"percentuais do concurso " + std::to_string(atual) + ": nada mudou ("
                    + contagem(iguais, "jogo já estava assim", "jogos já estavam assim") + ")",
                {}};
    return {"percentuais do concurso " + std::to_string(atual) + " atualizados em " + contagem(mudaram, "jogo", "jogos")
                + (iguais > 0 ? " (" + contagem(iguais, "já estava assim", "já estavam assim") + ")" : ""),
            {}};
}

// Takes all 14 results at once but writes only those that differ, so repeating the same text
// changes nothing. A "-" clears a result stored earlier.
Mudanca gravarResultados(Banco& banco, int numero, const std::string& texto)
{
    const std::string resultados = lerResultados(texto);
    atualizarEsquema(banco);
    Transacao t(banco, Transacao::Tipo::escrita);
    Instrucao concurso = banco.preparar("SELECT atual FROM concurso WHERE numero = ?1");
    concurso.ligar(1, numero);
    if (!concurso.passo())
        throw Recusa("o concurso " + std::to_string(numero) + " não existe no banco");
    const bool atual = concurso.inteiro(0) == 1;
    // NULL reads as "-", the same sign the input uses, so the two compare directly.
    Instrucao antes = banco.preparar("SELECT ordem, coalesce(resultado, '-') FROM jogo WHERE concurso = ?1");
    antes.ligar(1, numero);
    std::string eram(std::size_t(jogosPorConcurso), '-');
    while (antes.passo())
        if (const auto ordem = antes.inteiro(0); ordem >= 1 && ordem <= jogosPorConcurso)
            eram[std::size_t(ordem - 1)] = antes.vista(1).empty() ? '-' : antes.vista(1)[0];
    Instrucao gravar = banco.preparar("UPDATE jogo SET resultado = ?3 WHERE concurso = ?1 AND ordem = ?2");
    int mudaram = 0;
    bool havia = false;
    for (int j = 0; j < jogosPorConcurso; ++j) {
        const char r = resultados[std::size_t(j)];
        // Noted before the continue, so an earlier result that stays the same also counts as one
        // that was there.
        havia |= eram[std::size_t(j)] != '-';
        if (r == eram[std::size_t(j)])
            continue;
        gravar.ligar(1, numero).ligar(2, j + 1);
        // An annulled match is stored as NULL, which the loading of the rankings skips, leaving
        // that match without columns in the contest's result mask.
        if (r == '-')
            gravar.ligarNulo(3);
        else
            gravar.ligar(3, std::string_view(&r, 1));
        gravar.executar();
        ++mudaram;
    }
    t.confirmar();
    const std::string qual = "concurso " + std::to_string(numero);
    if (mudaram == 0)
        return {"os resultados do " + qual + " já eram " + resultados + ": nada mudou", {}};
    std::string resumo = "resultados do " + qual + " gravados: " + resultados;
    if (havia)
        resumo += " (" + contagem(mudaram, "jogo corrigido", "jogos corrigidos") + ")";
    // The rankings read results only from contests with atual = 0, so these wait until
    // abrirConcurso clears the mark.
    if (atual)
        resumo += "; é o concurso atual: conta nos rankings quando o próximo for aberto";
    return {resumo, {}};
}

}  // namespace servidor
