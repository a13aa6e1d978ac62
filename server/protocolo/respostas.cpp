#include "server/protocolo/respostas.h"

#include "server/base/formato.h"
#include "server/busca/linha.h"

namespace servidor {

namespace {

std::string linha(std::string_view texto)
{
    return std::string(texto) + std::string(crlf);
}

std::string lugar(const Loterica& l)
{
    return l.cidade + "/" + l.uf;
}

}  // namespace

std::string respostaConcurso(const Acervo& a)
{
    std::string texto;
    for (std::size_t j = 0; j < a.jogos.size(); ++j) {
        const Jogo& jogo = a.jogos[j];
        if (j > 0)
            texto += crlf;
        const auto [p1, pX, p2] = percentuaisInteiros({jogo.pct1, jogo.pctX, jogo.pct2});
        texto += linha(jogo.time1) + linha(std::to_string(p1)) + linha(std::to_string(pX)) + linha(jogo.time2)
                 + linha(std::to_string(p2));
    }
    return texto;
}

std::string linhaDeResultado(const Acervo& a, const Achado& achado)
{
    std::string t = linhasDeResultado(a, {&achado, 1});
    t.resize(t.size() - crlf.size());
    return t;
}

std::string avisoDeCorte(std::size_t listados, std::size_t cabem, std::string_view comoEstreitar)
{
    const std::string primeiros = listados == 1 ? "o primeiro"
                                                : "os " + milhares(std::int64_t(listados)) + " primeiros";
    return primeiros + " de " + contagem(std::int64_t(cabem), "bolão que cabe", "bolões que cabem")
           + " nesta pesquisa: " + std::string(comoEstreitar);
}

std::string respostaResultados(const Acervo& a, const Encontrados& e, std::string_view comoEstreitar)
{
    if (e.achados.empty())
        return std::string(semResultados);
    if (e.cabem <= e.achados.size())
        return linhasDeResultado(a, e.achados);
    return linhasDeResultado(a, e.achados, avisoDeCorte(e.achados.size(), e.cabem, comoEstreitar));
}

std::string respostaDetalhes(const Acervo& a, std::string_view codigo)
{
    const auto it = a.lotericaPorCodigo.find(std::string(codigo));
    if (it == a.lotericaPorCodigo.end())
        return {};
    const Loterica& l = a.lotericas[it->second];
    return linha(l.nome) + linha("Código: " + l.codigo) + linha("Endereço: " + l.endereco)
           + linha("Cidade: " + lugar(l)) + linha("Telefone: " + l.telefone)
           + linha("Bolões no concurso " + std::to_string(a.concurso) + ": "
                   + milhares(std::int64_t(a.boloesDaLoterica[it->second].size())));
}

std::string respostaRanking(const Acervo& a, Criterio criterio)
{
    const auto& lista = criterio == Criterio::secos ? a.rankingSecos : a.rankingPontos;
    const char* rotulo = criterio == Criterio::secos ? "    Secos certos: " : "    Pontos: ";
    std::string texto;
    for (std::size_t i = 0; i < lista.size(); ++i) {
        const Classificacao& c = lista[i];
        const Loterica& l = a.lotericas[c.loterica];
        texto += linha(std::to_string(i + 1) + "º " + l.nome + " - " + lugar(l) + " (" + l.codigo + ")");
        texto += linha(rotulo + milhares(c.pontos) + " em " + contagem(c.boloes, "bolão", "bolões"));
        texto += linha("    Investido: " + reais(c.investido));
    }
    return texto;
}

}  // namespace servidor
