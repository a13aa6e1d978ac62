// Whole lists of shops (importar --substituir) checked against a plain
// model of the rules, written here line by line: each shop the file names
// keeps exactly the file's pools, a code already in the contest keeps its
// pool's number, a line without a code keeps an equal pool without one,
// what the file leaves out is withdrawn, and a file with any bad line
// changes nothing. Files smaller and larger than the store, so that both
// ways of writing run: through the index on the codes, and without it.

#include "server/acervo/banco.h"
#include "server/acervo/boloes_da_loterica.h"
#include "server/acervo/importar_csv.h"
#include "tests/server/acervo/importacao_apoio.h"
#include "tests/server/apoio.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>
#include <tuple>

using namespace servidor;

namespace {

const char* const lotericas[] = {"210034", "210071", "310002", "410005"};

struct Linha final {
    std::string loterica;
    std::string codigo;  // empty: none
    int preco = 0;       // reais
    int disponiveis = 0;
    int j1 = 0;  // index into textos; the other matches play "1"
};

const char* const textos[] = {"1", "X", "2", "1X", "12", "X2", "1X2"};

std::string csvDe(const std::vector<Linha>& linhas)
{
    std::string t = "codigo_loterica;codigo_bolao;preco_cota;cotas;cotas_disponiveis;j1;j2;j3;j4;j5;j6;j7;j8;j9;"
                    "j10;j11;j12;j13;j14\n";
    for (const Linha& l : linhas)
        t += l.loterica + ";" + l.codigo + ";" + std::to_string(l.preco) + ";10;" + std::to_string(l.disponiveis) + ";"
             + textos[l.j1] + ";1;1;1;1;1;1;1;1;1;1;1;1;1\n";
    return t;
}

// A pool as the test reads it back: contest, shop, code ("-" for none), price, for sale, first match.
using Guardado = std::tuple<int, std::string, std::string, std::int64_t, int, std::string>;

Guardado guardadoDe(int concurso, const Linha& l)
{
    return {concurso,      l.loterica,  l.codigo.empty() ? "-" : l.codigo, std::int64_t(l.preco) * 100,
            l.disponiveis, textos[l.j1]};
}

std::map<std::int64_t, Guardado> lerBanco(Banco& b)
{
    Instrucao st = b.preparar("SELECT id, concurso, loterica, coalesce(codigo_bolao, '-'), preco_cota, "
                              "cotas_disponiveis, j1 FROM bolao");
    std::map<std::int64_t, Guardado> m;
    while (st.passo())
        m[st.inteiro(0)] = {int(st.inteiro(1)), st.texto(2),        st.texto(3),
                            st.inteiro(4),      int(st.inteiro(5)), st.texto(6)};
    return m;
}

struct Modelo final {
    std::map<std::int64_t, Guardado> boloes;
    std::int64_t proximo = 1;

    // Every line a new pool, as the import of a store without them does.
    void importar(int concurso, const std::vector<Linha>& linhas)
    {
        for (const Linha& l : linhas)
            boloes[proximo++] = guardadoDe(concurso, l);
    }

    RelatorioSubstituicao substituir(int concurso, const std::vector<Linha>& linhas)
    {
        RelatorioSubstituicao r;
        r.concurso = concurso;
        std::map<std::int64_t, Guardado> depois = boloes;
        std::int64_t proximoDepois = proximo;
        std::map<std::int64_t, std::int64_t> mantidos;  // id: line
        std::set<std::string> nomeadas;
        for (std::size_t i = 0; i < linhas.size(); ++i) {
            const Linha& l = linhas[i];
            const std::int64_t numero = std::int64_t(i) + 2;
            if (l.loterica == "999999") {
                r.rejeitadas.push_back({numero, "lotérica desconhecida: \"999999\""});
                continue;
            }
            nomeadas.insert(l.loterica);
            const Guardado novo = guardadoDe(concurso, l);
            std::optional<std::int64_t> achado;
            for (const auto& [id, g] : depois) {
                if (std::get<0>(g) != concurso || std::get<1>(g) != l.loterica)
                    continue;
                if (!l.codigo.empty() && std::get<2>(g) == l.codigo) {
                    achado = id;
                    break;
                }
                // Without a code, the pool with the lowest number that says the same and no line kept yet.
                if (l.codigo.empty() && g == novo && !mantidos.contains(id)) {
                    achado = id;
                    break;
                }
            }
            if (!achado) {
                mantidos[proximoDepois] = numero;
                depois[proximoDepois++] = novo;
                ++r.novos;
            } else if (mantidos.contains(*achado)) {
                r.rejeitadas.push_back({numero, "o bolão \"" + l.codigo + "\" da lotérica \"" + l.loterica
                                                    + "\" já veio na linha " + std::to_string(mantidos[*achado])});
            } else {
                mantidos[*achado] = numero;
                if (depois[*achado] == novo) {
                    ++r.inalterados;
                } else {
                    depois[*achado] = novo;
                    ++r.substituidos;
                }
            }
        }
        if (!r.rejeitadas.empty()) {
            RelatorioSubstituicao recusado;
            recusado.rejeitadas = r.rejeitadas;
            return recusado;
        }
        for (auto it = depois.begin(); it != depois.end();) {
            const Guardado& g = it->second;
            if (std::get<0>(g) == concurso && nomeadas.contains(std::get<1>(g)) && !mantidos.contains(it->first)) {
                it = depois.erase(it);
                ++r.retirados;
            } else {
                ++it;
            }
        }
        r.lotericas = int(nomeadas.size());
        boloes = std::move(depois);
        proximo = proximoDepois;
        return r;
    }
};

// Lines of some of the shops, with codes drawn from `codigos` (some
// repeat, some name pools already there) and a fifth without a code; few
// values, so that many lines say what their pool says.
std::vector<Linha> sortear(std::mt19937& sorte, int quantas, int codigos, unsigned lojas)
{
    std::vector<Linha> v;
    for (int i = 0; i < quantas; ++i) {
        Linha l;
        l.loterica = lotericas[sorte() % lojas];
        if (sorte() % 5 != 0)
            l.codigo = "C" + std::to_string(sorte() % unsigned(codigos));
        l.preco = 5 + int(sorte() % 2);
        l.disponiveis = int(sorte() % 2);
        l.j1 = sorte() % 4 == 0 ? int(sorte() % 7) : 0;
        v.push_back(std::move(l));
    }
    return v;
}

// A file without repeated codes, as a shop that sends its list would.
std::vector<Linha> semRepetir(std::vector<Linha> v)
{
    std::set<std::pair<std::string, std::string>> vistos;
    std::erase_if(v, [&](const Linha& l) {
        return !l.codigo.empty() && !vistos.insert({l.loterica, l.codigo}).second;
    });
    return v;
}

class SubstituicaoComoOModelo : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* l : lotericas)
            b.loterica(l, std::string("Lotérica ") + l);
    }
    std::int64_t raizDoIndice() { return raizDoIndiceDosCodigos(b.banco()); }
    void conferir(const RelatorioSubstituicao& r, const RelatorioSubstituicao& esperado)
    {
        EXPECT_EQ(r.concurso, esperado.concurso);
        EXPECT_EQ(r.lotericas, esperado.lotericas);
        EXPECT_EQ(r.novos, esperado.novos);
        EXPECT_EQ(r.substituidos, esperado.substituidos);
        EXPECT_EQ(r.inalterados, esperado.inalterados);
        EXPECT_EQ(r.retirados, esperado.retirados);
        ASSERT_NO_FATAL_FAILURE(conferirRejeitadas(r.rejeitadas, esperado.rejeitadas));
        ASSERT_EQ(lerBanco(b.banco()), modelo.boloes);
        EXPECT_NE(raizDoIndice(), 0) << "the index on the codes is gone";
    }

    teste::BancoDeTeste b;
    Modelo modelo;
};

TEST_F(SubstituicaoComoOModelo, CadaListaComoAsRegrasDizem)
{
    std::mt19937 sorte(41);
    // Pools of every shop first, in the current contest and a past one, the same codes in both.
    const auto primeiros = semRepetir(sortear(sorte, 600, 400, 4));
    for (const Linha& l : primeiros)
        b.banco()
            .preparar("INSERT INTO bolao (concurso, loterica, codigo_bolao, preco_cota, cotas, cotas_disponiveis, "
                      "j1, j2, j3, j4, j5, j6, j7, j8, j9, j10, j11, j12, j13, j14, mascara) VALUES "
                      "(?1, ?2, nullif(?3, ''), ?4, 10, ?5, ?6, '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', "
                      "'1', '1', '1', ?7)")
            .ligar(1, teste::concursoAtual)
            .ligar(2, l.loterica)
            .ligar(3, l.codigo)
            .ligar(4, l.preco * 100)
            .ligar(5, l.disponiveis)
            .ligar(6, textos[l.j1])
            .ligar(7, std::int64_t(comTriplos(teste::colunas({{0, textos[l.j1]}}))))
            .executar();
    modelo.importar(teste::concursoAtual, primeiros);
    b.concursoPassado(800, "11111111111111");
    b.banco().executar("UPDATE bolao SET concurso = 800 WHERE id % 3 = 0");
    for (auto& [id, g] : modelo.boloes)
        if (id % 3 == 0)
            std::get<0>(g) = 800;

    struct Passo final {
        int linhas;
        int codigos;
        unsigned lojas;
        bool repetir;  // repeated codes: the file is refused
    };
    const Passo passos[] = {
        {40, 300, 2, false},   {3000, 2000, 4, false}, {300, 500, 1, true},
        {5000, 400, 4, false}, {200, 100, 3, false},   {4000, 6000, 4, true},
    };
    int refeito = 0, mantido = 0;
    for (const Passo& p : passos) {
        SCOPED_TRACE(std::to_string(p.linhas) + " lines of " + std::to_string(p.lojas) + " shops");
        std::vector<Linha> linhas = sortear(sorte, p.linhas, p.codigos, p.lojas);
        if (!p.repetir)
            linhas = semRepetir(std::move(linhas));
        const RelatorioSubstituicao esperado = modelo.substituir(teste::concursoAtual, linhas);
        ASSERT_EQ(esperado.rejeitadas.empty(), !p.repetir);
        const std::int64_t raiz = raizDoIndice();
        std::istringstream csv(csvDe(linhas));
        ASSERT_NO_FATAL_FAILURE(conferir(substituirBoloes(b.banco(), csv), esperado));
        ++(raizDoIndice() == raiz ? mantido : refeito);
    }
    EXPECT_GT(refeito, 0);
    EXPECT_GT(mantido, 0);
}

}  // namespace
