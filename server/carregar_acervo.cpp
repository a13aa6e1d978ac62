#include "server/carregar_acervo.h"

#include "server/busca.h"
#include "server/dobrar.h"
#include "server/esquema.h"
#include "server/ranking.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace servidor {

namespace {

constexpr int primeiraColunaJogo = 5;

Mascara mascaraDaLinha(const Instrucao& st, std::int64_t id)
{
    std::vector<std::string> textos;
    for (int j = 0; j < jogosPorConcurso; ++j)
        textos.push_back(st.texto(primeiraColunaJogo + j));
    const auto m = mascaraDeTextos(textos);
    if (!m)
        throw ErroBanco("bolão " + std::to_string(id) + " com jogo inválido");
    return *m;
}

// A line break would split an answer line; the details request reads the
// code back from after the last ";" of a line, trimmed.
void validarLoterica(const Loterica& l)
{
    for (const std::string* campo : {&l.codigo, &l.nome, &l.endereco, &l.cidade, &l.uf, &l.telefone})
        if (campo->find_first_of("\r\n") != std::string::npos)
            throw ErroBanco("lotérica " + l.codigo + " com quebra de linha num campo");
    if (l.codigo.empty() || l.codigo.find(';') != std::string::npos || l.codigo.front() == ' '
        || l.codigo.back() == ' ')
        throw ErroBanco("código de lotérica inválido: \"" + l.codigo + "\"");
}

int lerConcursoAtual(Banco& banco)
{
    Instrucao st = banco.preparar("SELECT numero FROM concurso WHERE atual = 1");
    if (!st.passo())
        throw ErroBanco("o banco não tem concurso atual");
    return int(st.inteiro(0));
}

void lerJogos(Banco& banco, Acervo& a)
{
    Instrucao st = banco.preparar(
        "SELECT ordem, time1, time2, pct1, pctx, pct2 FROM jogo WHERE concurso = ?1 ORDER BY ordem");
    st.ligar(1, a.concurso);
    int lidos = 0;
    while (st.passo()) {
        if (st.inteiro(0) != lidos + 1)
            throw ErroBanco("o concurso atual não tem os jogos 1 a 14 em sequência");
        Jogo& j = a.jogos[std::size_t(lidos++)];
        j = {st.texto(1), st.texto(2), int(st.inteiro(3)), int(st.inteiro(4)), int(st.inteiro(5))};
        if ((j.time1 + j.time2).find_first_of("\r\n") != std::string::npos)
            throw ErroBanco("nome de time com quebra de linha");
    }
    if (lidos != jogosPorConcurso)
        throw ErroBanco("o concurso atual tem " + std::to_string(lidos) + " jogos em vez de 14");
}

void lerLotericas(Banco& banco, Acervo& a)
{
    Instrucao st = banco.preparar(
        "SELECT codigo, nome, endereco, cidade, uf, telefone FROM loterica ORDER BY codigo");
    while (st.passo()) {
        Loterica l{st.texto(0), st.texto(1), st.texto(2), st.texto(3), st.texto(4), st.texto(5)};
        validarLoterica(l);
        a.lotericas.push_back(std::move(l));
    }
}

std::uint32_t indiceDaLoterica(const Acervo& a, const std::string& codigo)
{
    const auto it = a.lotericaPorCodigo.find(codigo);
    if (it == a.lotericaPorCodigo.end())
        throw ErroBanco("bolão de lotérica desconhecida " + codigo);
    return it->second;
}

void lerBoloes(Banco& banco, Acervo& a)
{
    Instrucao st = banco.preparar(
        "SELECT id, loterica, preco_cota, cotas, cotas_disponiveis, "
        "j1, j2, j3, j4, j5, j6, j7, j8, j9, j10, j11, j12, j13, j14 "
        "FROM bolao WHERE concurso = ?1 ORDER BY id");
    st.ligar(1, a.concurso);
    while (st.passo()) {
        const std::int64_t id = st.inteiro(0);
        a.boloes.push_back({id, indiceDaLoterica(a, st.texto(1)), st.inteiro(2), int(st.inteiro(3)),
                            int(st.inteiro(4))});
        a.mascaras.push_back(comTriplos(mascaraDaLinha(st, id)));
    }
    indexarBoloes(a);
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

void lerRankings(Banco& banco, Acervo& a)
{
    const auto resultados = lerResultados(banco);
    std::vector<Apuracao> apuracoes;
    Instrucao st = banco.preparar(
        "SELECT b.id, b.loterica, b.concurso, b.preco_cota, b.cotas - b.cotas_disponiveis, "
        "j1, j2, j3, j4, j5, j6, j7, j8, j9, j10, j11, j12, j13, j14 "
        "FROM bolao b JOIN concurso c ON c.numero = b.concurso WHERE c.atual = 0 ORDER BY b.id");
    while (st.passo()) {
        const std::int64_t id = st.inteiro(0);
        const auto r = resultados.find(st.inteiro(2));
        apuracoes.push_back({indiceDaLoterica(a, st.texto(1)), mascaraDaLinha(st, id),
                             r == resultados.end() ? 0 : r->second, st.inteiro(3) * st.inteiro(4)});
    }
    a.rankingSecos = classificar(apuracoes, Criterio::secos);
    a.rankingPontos = classificar(apuracoes, Criterio::pontos);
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

}  // namespace

Acervo carregarAcervo(Banco& banco)
{
    verificarEsquema(banco);
    Acervo a;
    a.concurso = lerConcursoAtual(banco);
    lerJogos(banco, a);
    lerLotericas(banco, a);
    indexar(a);
    lerBoloes(banco, a);
    lerRankings(banco, a);
    return a;
}

}  // namespace servidor
