#include "server/http/respostas.h"

#include "server/base/formato.h"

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
    const Bolao& b = a.boloes[achado.bolao];
    const Mascara m = a.mascaras[achado.bolao];
    const Loterica& l = a.lotericas[b.loterica];
    std::string t = l.nome + " - " + lugar(l);
    t += " | " + contagem(contarTriplos(m), "triplo", "triplos") + ", "
        + contagem(contarDuplos(m), "duplo", "duplos");
    t += " | " + reais(b.precoCota) + " a cota";
    t += " | " + (b.cotasDisponiveis == 0 ? std::string("esgotado")
                                           : contagem(b.cotasDisponiveis, "cota", "cotas") + " à venda");
    if (achado.erros > 0)
        t += " | " + contagem(achado.erros, "erro", "erros");
    t += " | bolão " + std::to_string(b.id);
    return t + ";" + l.codigo;
}

std::string avisoDeCorte(std::size_t aMais, std::string_view comoEstreitar)
{
    return "mais " + contagem(std::int64_t(aMais), "bolão cabe", "bolões cabem") + " nesta pesquisa: "
        + std::string(comoEstreitar);
}

std::string respostaResultados(const Acervo& a, const Encontrados& e, std::string_view comoEstreitar)
{
    if (e.achados.empty())
        return std::string(semResultados);
    std::string texto;
    for (const Achado& achado : e.achados)
        texto += linha(linhaDeResultado(a, achado));
    if (e.cabem > e.achados.size())
        texto += linha(avisoDeCorte(e.cabem - e.achados.size(), comoEstreitar));
    return texto;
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
