#include "server/protocolo/respostas.h"

#include "server/base/formato.h"

#include <charconv>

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

// Written piece by piece onto the end of the answer: a list of a thousand
// lines is then one text grown a few times, not thousands of short ones
// made, joined and freed.
void anexarLinhaDeResultado(std::string& t, const Acervo& a, const Achado& achado)
{
    const Bolao& b = a.boloes[achado.bolao];
    const Mascara m = a.mascaras[achado.bolao];
    const Loterica& l = a.lotericas[b.loterica];
    t.append(l.nome).append(" - ").append(l.cidade).append(1, '/').append(l.uf).append(" | ");
    anexarContagem(t, contarTriplos(m), "triplo", "triplos");
    t += ", ";
    anexarContagem(t, contarDuplos(m), "duplo", "duplos");
    t += " | ";
    anexarReais(t, b.precoCota);
    t += " a cota | ";
    if (b.cotasDisponiveis == 0) {
        t += "esgotado";
    } else {
        anexarContagem(t, b.cotasDisponiveis, "cota", "cotas");
        t += " à venda";
    }
    if (achado.erros > 0) {
        t += " | ";
        anexarContagem(t, achado.erros, "erro", "erros");
    }
    char numero[24];
    const char* fim = std::to_chars(numero, numero + sizeof numero, b.id).ptr;
    t.append(" | bolão ").append(numero, std::size_t(fim - numero)).append(1, ';').append(l.codigo);
}

std::string linhaDeResultado(const Acervo& a, const Achado& achado)
{
    std::string t;
    anexarLinhaDeResultado(t, a, achado);
    return t;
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
    texto.reserve(e.achados.size() * 128);  // about the length of a line
    for (const Achado& achado : e.achados) {
        anexarLinhaDeResultado(texto, a, achado);
        texto += crlf;
    }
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
