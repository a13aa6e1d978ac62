#include "server/acervo/lotericas.h"

#include "server/acervo/esquema.h"
#include "server/acervo/ler_csv.h"
#include "server/acervo/tabela_csv.h"
#include "server/base/formato.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

namespace servidor {

namespace {

enum Campo : std::size_t { codigo, nome, endereco, cidade, uf, telefone, campos };

struct Regra final {
    const char* nome;
    std::size_t maximo;  // characters
    bool podeFaltar;
};
// Long enough for any real shop, short enough for one line of the client's lists.
constexpr Regra regras[campos] = {
    {"codigo", maiorCodigoDeLoterica, false},
    {"nome", 60, false},
    {"endereco", 120, false},
    {"cidade", 60, false},
    {"uf", 10, false},
    {"telefone", 30, true},
};

constexpr std::array<std::string_view, 27> ufs = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO",
                                                  "MA", "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI",
                                                  "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};

using Dados = std::array<std::string, campos>;

OuErro<Dados> lerDados(const TabelaCsv& t)
{
    Dados d;
    for (std::size_t c = 0; c < campos; ++c) {
        const Regra& r = regras[c];
        const std::string_view texto = t.campo(c);
        if (texto.empty() && !r.podeFaltar)
            return Erro{std::string(r.nome) + " vazio"};
        if (!textoLimpo(texto))
            return Erro{std::string(r.nome) + " com caracteres de controle ou que não são UTF-8: " + citarCampo(texto)};
        if (caracteres(texto) > r.maximo)
            return Erro{std::string(r.nome) + " com mais de " + std::to_string(r.maximo)
                        + " caracteres: " + citarCampo(texto)};
        d[c] = std::string(texto);
    }
    if (!codigoDeLotericaValido(d[codigo]))
        return Erro{"codigo inválido: " + citarCampo(d[codigo]) + " (letras, algarismos, - ou _)"};
    std::transform(d[uf].begin(), d[uf].end(), d[uf].begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; });
    if (std::find(ufs.begin(), ufs.end(), d[uf]) == ufs.end())
        return Erro{"uf inválida: " + citarCampo(t.campo(uf)) + " (a sigla de um estado, como SP)"};
    return d;
}

struct Lidas final {
    std::vector<Dados> lotericas;
    std::vector<Rejeicao> rejeitadas;
};

Lidas lerArquivo(std::istream& csv)
{
    Lidas l;
    try {
        TabelaCsv t(csv, {"codigo", "nome", "endereco", "cidade", "uf", "telefone"});
        std::unordered_map<std::string, std::int64_t> linhaDoCodigo;
        while (t.proxima()) {
            if (t.erro()) {
                l.rejeitadas.push_back({t.numero(), *t.erro()});
                continue;
            }
            auto d = lerDados(t);
            if (const Erro* e = std::get_if<Erro>(&d)) {
                l.rejeitadas.push_back({t.numero(), e->motivo});
                continue;
            }
            const auto [onde, nova] = linhaDoCodigo.emplace(std::get<Dados>(d)[codigo], t.numero());
            if (!nova) {
                l.rejeitadas.push_back({t.numero(), "a lotérica " + citarCampo(onde->first) + " já veio na linha "
                                                        + std::to_string(onde->second)});
                continue;
            }
            l.lotericas.push_back(std::move(std::get<Dados>(d)));
        }
    } catch (const ErroCsv& e) {
        l.rejeitadas.push_back({e.linha(), e.what()});
    }
    return l;
}

std::int64_t contar(Banco& banco, const char* sql, const std::string& codigo, std::optional<int> concurso = {})
{
    Instrucao st = banco.preparar(sql);
    st.ligar(1, codigo);
    if (concurso)
        st.ligar(2, *concurso);
    return st.passo() ? st.inteiro(0) : 0;
}

}  // namespace

bool codigoDeLotericaValido(std::string_view c)
{
    return !c.empty() && c.size() <= maiorCodigoDeLoterica && std::all_of(c.begin(), c.end(), [](char x) {
        return (x >= 'A' && x <= 'Z') || (x >= 'a' && x <= 'z') || (x >= '0' && x <= '9') || x == '-' || x == '_';
    });
}

Mudanca importarLotericas(Banco& banco, std::istream& csv)
{
    Lidas lidas = lerArquivo(csv);
    if (!lidas.rejeitadas.empty())
        return {{}, std::move(lidas.rejeitadas)};
    atualizarEsquema(banco);
    Transacao t(banco, Transacao::Tipo::escrita);
    Instrucao antes = banco.preparar(
        "SELECT nome, endereco, cidade, uf, telefone, removida FROM loterica WHERE codigo = ?1");
    Instrucao inserir = banco.preparar(
        "INSERT INTO loterica (codigo, nome, endereco, cidade, uf, telefone) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    Instrucao atualizar = banco.preparar("UPDATE loterica SET nome = ?2, endereco = ?3, cidade = ?4, uf = ?5, "
                                         "telefone = ?6, removida = 0 WHERE codigo = ?1");
    int novas = 0, atualizadas = 0, deVolta = 0, iguais = 0;
    for (const Dados& d : lidas.lotericas) {
        antes.ligar(1, d[codigo]);
        const bool existe = antes.passo();
        const bool removida = existe && antes.inteiro(5) != 0;
        bool igual = existe && !removida;
        for (std::size_t c = nome; igual && c < campos; ++c)
            igual = antes.vista(int(c - 1)) == d[c];
        antes.reiniciar();
        if (igual) {
            ++iguais;
            continue;
        }
        Instrucao& st = existe ? atualizar : inserir;
        for (std::size_t c = 0; c < campos; ++c)
            st.ligar(int(c + 1), d[c]);
        st.executar();
        (existe ? atualizadas : novas) += 1;
        deVolta += removida;
    }
    t.confirmar();
    std::string resumo = "lotéricas: " + contagem(novas, "nova", "novas") + ", "
                         + contagem(atualizadas, "atualizada", "atualizadas");
    if (deVolta > 0)
        resumo += " (" + contagem(deVolta, "removida que volta", "removidas que voltam") + ")";
    return {resumo + ", " + contagem(iguais, "já estava assim", "já estavam assim"), {}};
}

std::string removerLoterica(Banco& banco, const std::string& codigoDaLoterica, bool comBoloes)
{
    atualizarEsquema(banco);
    Transacao t(banco, Transacao::Tipo::escrita);
    const std::string qual = "lotérica " + citarCampo(codigoDaLoterica);
    Instrucao st = banco.preparar("SELECT removida FROM loterica WHERE codigo = ?1");
    st.ligar(1, codigoDaLoterica);
    if (!st.passo())
        throw Recusa(qual + " desconhecida");
    if (st.inteiro(0) != 0)
        return "a " + qual + " já estava removida: nada mudou";
    const int atual = concursoAtual(banco);
    const std::int64_t atuais = contar(banco, "SELECT count(*) FROM bolao WHERE loterica = ?1 AND concurso = ?2",
                                       codigoDaLoterica, atual);
    if (atuais > 0 && !comBoloes)
        throw Recusa("a " + qual + " tem " + contagem(atuais, "bolão", "bolões") + " no concurso atual, o "
                     + std::to_string(atual) + ": retire-os antes (boloes retirar) ou use --com-boloes");
    std::string resumo = qual + " removida";
    if (atuais > 0) {
        banco.preparar("DELETE FROM bolao WHERE loterica = ?1 AND concurso = ?2")
            .ligar(1, codigoDaLoterica)
            .ligar(2, atual)
            .executar();
        resumo += " (" + contagem(atuais, "bolão retirado", "bolões retirados") + " do concurso "
                  + std::to_string(atual) + ")";
    }
    const std::int64_t jogados = contar(banco, "SELECT count(*) FROM bolao WHERE loterica = ?1", codigoDaLoterica);
    if (jogados > 0) {
        banco.preparar("UPDATE loterica SET removida = 1 WHERE codigo = ?1").ligar(1, codigoDaLoterica).executar();
        resumo += "; fica nos rankings com " + contagem(jogados, "bolão", "bolões")
                  + " de concursos jogados, fora das buscas";
    } else {
        banco.preparar("DELETE FROM loterica WHERE codigo = ?1").ligar(1, codigoDaLoterica).executar();
    }
    t.confirmar();
    return resumo;
}

}  // namespace servidor
