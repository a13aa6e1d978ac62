#include "server/acervo/carregar_acervo.h"

#include "server/busca/busca.h"
#include "server/base/dobrar.h"
#include "server/acervo/esquema.h"
#include "server/acervo/integridade.h"
#include "server/busca/ranking.h"

#include <algorithm>
#include <bit>
#include <exception>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <thread>

namespace servidor {

namespace {

// With fewer pools than this for each, one more reading connection costs more than it saves.
constexpr std::int64_t boloesPorLeitor = 250'000;
constexpr unsigned maximoLeitores = 8;

// What every reader needs, read first on the caller's connection.
struct Contexto final {
    int concurso = 0;
    const std::unordered_map<std::string, std::uint32_t>* lotericas = nullptr;
    std::map<std::int64_t, Mascara> resultados;  // by past contest
    // No more rows than this fit in the file: a bound for the room set
    // aside for a range of ids, which may have gaps of any size.
    std::int64_t maximoDeLinhas = 0;
};

// The pools of one range of ids, in the order of their ids.
struct Parte final {
    std::vector<Bolao> boloes;
    std::vector<Mascara> mascaras;
    std::vector<Apuracao> apuracoes;  // pools of past contests
};

// A line break would split an answer line; the details request reads the
// code back from after the last ";" of a line, trimmed.
void validarLoterica(const Banco& banco, const Loterica& l)
{
    for (const std::string* campo : {&l.codigo, &l.nome, &l.endereco, &l.cidade, &l.uf, &l.telefone})
        if (campo->find_first_of("\r\n") != std::string::npos)
            throw ErroBanco(banco.caminho() + ": lotérica " + l.codigo + " com quebra de linha num campo");
    if (l.codigo.empty() || l.codigo.find(';') != std::string::npos || l.codigo.front() == ' '
        || l.codigo.back() == ' ')
        throw ErroBanco(banco.caminho() + ": código de lotérica inválido: \"" + l.codigo + "\"");
}

void lerJogos(Banco& banco, Acervo& a)
{
    Instrucao st = banco.preparar(
        "SELECT ordem, time1, time2, pct1, pctx, pct2 FROM jogo WHERE concurso = ?1 ORDER BY ordem");
    st.ligar(1, a.concurso);
    int lidos = 0;
    while (st.passo()) {
        if (st.inteiro(0) != lidos + 1)
            throw ErroBanco(banco.caminho() + ": o concurso atual não tem os jogos 1 a 14 em sequência");
        Jogo& j = a.jogos[std::size_t(lidos++)];
        j = {st.texto(1), st.texto(2), int(st.inteiro(3)), int(st.inteiro(4)), int(st.inteiro(5))};
        if ((j.time1 + j.time2).find_first_of("\r\n") != std::string::npos)
            throw ErroBanco(banco.caminho() + ": nome de time com quebra de linha");
    }
    if (lidos != jogosPorConcurso)
        throw ErroBanco(banco.caminho() + ": o concurso atual tem " + std::to_string(lidos) + " jogos em vez de 14");
}

// The codes of the shops removed, kept only for the rankings' history.
std::vector<std::string> lerLotericas(Banco& banco, int versao, Acervo& a)
{
    const char* sql =
        versao <= versaoSemRemocao
            ? "SELECT codigo, nome, endereco, cidade, uf, telefone, 0 FROM loterica ORDER BY codigo"
            : "SELECT codigo, nome, endereco, cidade, uf, telefone, removida FROM loterica ORDER BY codigo";
    Instrucao st = banco.preparar(sql);
    std::vector<std::string> removidas;
    while (st.passo()) {
        Loterica l{st.texto(0), st.texto(1), st.texto(2), st.texto(3), st.texto(4), st.texto(5)};
        validarLoterica(banco, l);
        if (st.inteiro(6) != 0)
            removidas.push_back(l.codigo);
        a.lotericas.push_back(std::move(l));
    }
    return removidas;
}

std::map<std::int64_t, Mascara> lerResultados(Banco& banco)
{
    std::map<std::int64_t, Mascara> resultados;
    Instrucao st = banco.preparar(
        "SELECT j.concurso, j.ordem, j.resultado FROM jogo j JOIN concurso c ON c.numero = j.concurso "
        "WHERE c.atual = 0");
    while (st.passo()) {
        Mascara& r = resultados[st.inteiro(0)];
        const auto colunas = st.nulo(2) ? std::nullopt : lerColunas(st.texto(2));
        if (colunas)
            r |= noJogo(*colunas, int(st.inteiro(1)) - 1);
    }
    return resultados;
}

void indexar(Acervo& a)
{
    // Shops in the order a player reads them: by name, then city, then code.
    std::vector<std::string> chaves;
    for (const Loterica& l : a.lotericas)
        chaves.push_back(dobrar(l.nome) + '\0' + dobrar(l.cidade) + '\0' + l.codigo);
    std::vector<std::size_t> ordem(a.lotericas.size());
    std::iota(ordem.begin(), ordem.end(), 0);
    std::sort(ordem.begin(), ordem.end(), [&](std::size_t x, std::size_t y) { return chaves[x] < chaves[y]; });
    std::vector<Loterica> ordenadas;
    ordenadas.reserve(ordem.size());
    for (const std::size_t i : ordem)
        ordenadas.push_back(std::move(a.lotericas[i]));
    a.lotericas = std::move(ordenadas);

    a.lotericaPorCodigo.clear();
    a.nomesDobrados.clear();
    a.cidadesDobradas.clear();
    for (std::uint32_t i = 0; i < a.lotericas.size(); ++i) {
        a.lotericaPorCodigo.emplace(a.lotericas[i].codigo, i);
        a.nomesDobrados.push_back(dobrar(a.lotericas[i].nome));
        a.cidadesDobradas.push_back(dobrar(a.lotericas[i].cidade));
    }
}

// The stored mask must be one that the 14 texts could give: columns in
// every row, nothing outside them, and the triple signs that go with them.
bool mascaraArmazenadaValida(Mascara m)
{
    const Mascara linhas = m & bitsDasLinhas;
    if (!mascaraValida(linhas))
        return false;
    Mascara sinais = 0;
    for (Mascara t = linhas & (linhas >> 1) & (linhas >> 2) & baseDasLinhas(); t != 0; t &= t - 1)
        sinais |= Mascara{1} << (inicioDosTriplos + std::countr_zero(t) / 3);
    return m == (linhas | sinais);
}

// A version 1 store has no mask column: SQLite computes it from the texts.
std::string consultaDosBoloes(int versao)
{
    const std::string mascara = versao == versaoSemMascara ? "(" + expressaoMascara() + ")" : "mascara";
    return "SELECT id, concurso, loterica, preco_cota, cotas, cotas_disponiveis, " + mascara
           + " FROM bolao WHERE id BETWEEN ?1 AND ?2";
}

void lerParte(Banco& banco, const std::string& sql, std::int64_t de, std::int64_t ate, const Contexto& c, Parte& p)
{
    // Room for every id of the range at once: only what is written to takes
    // memory, and the vectors never grow by copying themselves.
    const auto reserva = std::size_t(std::clamp<std::int64_t>(ate - de + 1, 0, c.maximoDeLinhas));
    p.boloes.reserve(reserva);
    p.mascaras.reserve(reserva);
    Instrucao st = banco.preparar(sql.c_str());
    st.ligar(1, de).ligar(2, ate);
    // A shop's pools usually come in runs: the last shop is tried first.
    std::string ultima;
    std::uint32_t indiceUltima = 0;
    while (st.passo()) {
        const std::int64_t id = st.inteiro(0);
        const Mascara m = Mascara(st.inteiro(6));
        if (st.nulo(6) || !mascaraArmazenadaValida(m))
            throw ErroBanco(banco.caminho() + ": bolão " + std::to_string(id) + " com jogo inválido");
        const std::string_view codigo = st.vista(2);
        if (codigo != ultima || ultima.empty()) {
            const auto it = c.lotericas->find(std::string(codigo));
            if (it == c.lotericas->end())
                throw ErroBanco(banco.caminho() + ": bolão " + std::to_string(id) + " de lotérica desconhecida "
                                + std::string(codigo));
            ultima = codigo;
            indiceUltima = it->second;
        }
        const std::int64_t preco = st.inteiro(3), cotas = st.inteiro(4), disponiveis = st.inteiro(5);
        const std::int64_t concurso = st.inteiro(1);
        if (concurso == c.concurso) {
            p.boloes.push_back({id, indiceUltima, preco, int(cotas), int(disponiveis)});
            p.mascaras.push_back(m);
        } else {
            const auto r = c.resultados.find(concurso);
            p.apuracoes.push_back({indiceUltima, m & bitsDasLinhas, r == c.resultados.end() ? 0 : r->second,
                                   preco * (cotas - disponiveis)});
        }
    }
}

// Two queries: SQLite finds min() or max() alone in the index, both at once by a scan.
std::pair<std::int64_t, std::int64_t> faixaDeIds(Banco& banco)
{
    Instrucao menor = banco.preparar("SELECT min(id) FROM bolao");
    Instrucao maior = banco.preparar("SELECT max(id) FROM bolao");
    if (!menor.passo() || menor.nulo(0) || !maior.passo())
        return {1, 0};
    return {menor.inteiro(0), maior.inteiro(0)};
}

std::int64_t linhasQueCabem(Banco& banco)
{
    Instrucao paginas = banco.preparar("PRAGMA page_count");
    Instrucao tamanho = banco.preparar("PRAGMA page_size");
    if (!paginas.passo() || !tamanho.passo())
        return 0;
    // A pool's row takes more than 32 bytes of the file: 14 texts and 7 numbers, and their header.
    return paginas.inteiro(0) * tamanho.inteiro(0) / 32;
}

unsigned leitoresPara(std::int64_t boloes)
{
    const unsigned maquina = std::max(1u, std::min(maximoLeitores, std::thread::hardware_concurrency()));
    return unsigned(std::clamp<std::int64_t>(boloes / boloesPorLeitor, 1, maquina));
}

// Connections of their own for the readers and the check, or none when one
// of them could not share the caller's view of the file: replaced since, or
// a writer waiting to commit, which waits in turn for the caller's read
// transaction, so that waiting for it here would never end. They read
// through SQLite's small page cache, not a map of the file: mapped, the
// whole store would count in the process's memory while it loads, on top
// of the set it makes.
std::vector<std::unique_ptr<Banco>> abrirConexoes(const Banco& banco, unsigned quantas)
{
    std::vector<std::unique_ptr<Banco>> conexoes;
    try {
        for (unsigned i = 0; i < quantas; ++i) {
            conexoes.push_back(
                std::make_unique<Banco>(banco.caminho(), Banco::Modo::leitura, std::chrono::milliseconds(0)));
        }
    } catch (const ErroBanco&) {
        return {};
    }
    if (!std::all_of(conexoes.begin(), conexoes.end(), [&](const auto& x) { return x->mesmoArquivoQue(banco); }))
        return {};
    return conexoes;
}

// Each reader over its share of the ids; nothing when a reader could not
// get its lock, and the caller then reads on its own connection.
std::optional<std::vector<Parte>> lerEmParalelo(std::vector<std::unique_ptr<Banco>>& conexoes, const std::string& sql,
                                                std::int64_t menor, std::int64_t maior, const Contexto& c)
{
    const auto n = std::uint64_t(conexoes.size());
    std::vector<Parte> partes(n);
    // The first part gets room for every pool: the others join it without a copy of it.
    const auto todos = std::size_t(std::clamp<std::int64_t>(maior - menor + 1, 0, c.maximoDeLinhas));
    partes[0].boloes.reserve(todos);
    partes[0].mascaras.reserve(todos);
    std::vector<std::exception_ptr> erros(n);
    std::vector<std::thread> linhas;
    const auto largura = std::uint64_t(maior) - std::uint64_t(menor) + 1;
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::int64_t de = menor + std::int64_t(largura / n * i + std::min(i, largura % n));
        const std::int64_t ate = de + std::int64_t(largura / n + (i < largura % n)) - 1;
        linhas.emplace_back([&, i, de, ate] {
            try {
                lerParte(*conexoes[i], sql, de, ate, c, partes[i]);
            } catch (...) {
                erros[i] = std::current_exception();
            }
        });
    }
    for (std::thread& t : linhas)
        t.join();
    if (std::any_of(erros.begin(), erros.end(), &Integridade::ocupado))
        return std::nullopt;
    for (const std::exception_ptr& e : erros)
        if (e)
            std::rethrow_exception(e);
    return partes;
}

// In WAL mode a writer commits while others read, and each connection reads
// the state of when its transaction began: only the caller's one connection
// gives one state of the store then.
bool emWal(Banco& banco)
{
    Instrucao st = banco.preparar("PRAGMA journal_mode");
    return st.passo() && st.vista(0) == "wal";
}

void juntar(std::vector<Parte>& partes, Acervo& a, std::vector<Apuracao>& apuracoes)
{
    std::size_t passados = 0;
    for (const Parte& p : partes)
        passados += p.apuracoes.size();
    apuracoes.reserve(passados);
    // Into the first part's room; each other part freed once copied.
    a.boloes = std::move(partes.front().boloes);
    a.mascaras = std::move(partes.front().mascaras);
    for (std::size_t i = 0; i < partes.size(); ++i) {
        Parte& p = partes[i];
        if (i > 0) {
            a.boloes.insert(a.boloes.end(), p.boloes.begin(), p.boloes.end());
            a.mascaras.insert(a.mascaras.end(), p.mascaras.begin(), p.mascaras.end());
        }
        apuracoes.insert(apuracoes.end(), p.apuracoes.begin(), p.apuracoes.end());
        p = {};
    }
    // No shrink_to_fit(): a copy of the whole, to give back room that takes no memory.
}

Acervo carregar(Banco& banco, unsigned leitores, Integridade& integridade)
{
    // The caller's own transaction, if it has one, already fixes what is read.
    const bool livre = !banco.emTransacao();
    std::optional<Transacao> leitura;
    if (livre)
        leitura.emplace(banco, Transacao::Tipo::leitura);
    const int versao = verificarEsquema(banco);

    Acervo a;
    a.concurso = concursoAtual(banco);
    lerJogos(banco, a);
    const std::vector<std::string> removidas = lerLotericas(banco, versao, a);
    indexar(a);
    const Contexto c{a.concurso, &a.lotericaPorCodigo, lerResultados(banco), linhasQueCabem(banco)};
    const auto [menor, maior] = faixaDeIds(banco);
    const std::string sql = consultaDosBoloes(versao);

    // Other connections see this one's state while its read transaction
    // keeps writers from committing: only then are they of any use.
    const unsigned n = leitores > 0 ? leitores : leitoresPara(maior - menor + 1);
    std::vector<std::unique_ptr<Banco>> conexoes;
    if (n > 1 && livre && banco.emArquivo() && !emWal(banco))
        conexoes = abrirConexoes(banco, n + 1);
    std::optional<std::vector<Parte>> partes;
    if (!conexoes.empty()) {
        integridade.verificarAoLado(std::move(conexoes.back()));
        conexoes.pop_back();
        partes = lerEmParalelo(conexoes, sql, menor, maior, c);
    }
    if (!partes) {
        integridade.confirmar();
        partes.emplace(1);
        lerParte(banco, sql, menor, maior, c, partes->front());
    }
    std::vector<Apuracao> apuracoes;
    juntar(*partes, a, apuracoes);
    indexarBoloes(a);
    a.rankingSecos = classificar(apuracoes, Criterio::secos);
    a.rankingPontos = classificar(apuracoes, Criterio::pontos);
    // Past the pools, which name them: a removed shop has no details to give.
    for (const std::string& codigo : removidas)
        a.lotericaPorCodigo.erase(codigo);
    integridade.confirmar();
    return a;
}

}  // namespace

Acervo carregarAcervo(Banco& banco)
{
    return carregarAcervo(banco, 0);
}

Acervo carregarAcervo(Banco& banco, unsigned leitores)
{
    Integridade integridade(banco);
    try {
        return carregar(banco, leitores, integridade);
    } catch (const ErroBanco&) {
        // Whatever broke first, a damaged store is reported as such.
        integridade.confirmar();
        throw;
    }
}

}  // namespace servidor
