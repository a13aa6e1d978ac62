// Imports checked against a plain model of the rules, written here line by
// line: a new pool takes the next id, a code already in the current contest
// replaces its pool or leaves it as it is, a code twice in one file is
// refused naming the first line, an unknown shop is refused. Stores and
// files of several sizes, so that an import goes on past the point where it
// stops writing through the index on the codes, and with codes that pools
// of a past contest already use.

#include "server/acervo/banco.h"
#include "server/acervo/codigos_em_memoria.h"
#include "server/acervo/importar_csv.h"
#include "tests/server/acervo/importacao_apoio.h"
#include "tests/server/apoio.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <tuple>

using namespace servidor;

namespace {

const char* const lotericas[] = {"210034", "210071", "310002"};
const char* const textos[] = {"1", "X", "2", "1X", "12", "X2", "1X2"};

struct Linha final {
    std::string loterica;
    std::string codigo;
    int preco = 0;  // reais
    int cotas = 0;
    int disponiveis = 0;
    std::array<int, jogosPorConcurso> jogos{};  // index into textos
};

std::string csvDe(const std::vector<Linha>& linhas)
{
    std::string t = "codigo_loterica;codigo_bolao;preco_cota;cotas;cotas_disponiveis;j1;j2;j3;j4;j5;j6;j7;j8;j9;"
                    "j10;j11;j12;j13;j14\n";
    for (const Linha& l : linhas) {
        t += l.loterica + ";" + l.codigo + ";" + std::to_string(l.preco) + ";" + std::to_string(l.cotas) + ";"
             + std::to_string(l.disponiveis);
        for (const int j : l.jogos)
            t += std::string(";") + textos[j];
        t += "\n";
    }
    return t;
}

// What the store holds of a pool, as the test reads it back.
using Guardado = std::tuple<int, std::string, std::string, std::int64_t, int, int, std::string>;

Guardado guardadoDe(int concurso, const Linha& l)
{
    std::string jogos;
    for (const int j : l.jogos)
        jogos += std::string(textos[j]) + " ";
    return {concurso, l.loterica, l.codigo, std::int64_t(l.preco) * 100, l.cotas, l.disponiveis, jogos};
}

std::map<std::int64_t, Guardado> lerBanco(Banco& b)
{
    Instrucao st = b.preparar("SELECT id, concurso, loterica, codigo_bolao, preco_cota, cotas, cotas_disponiveis, j1, "
                              "j2, j3, j4, j5, j6, j7, j8, j9, j10, j11, j12, j13, j14 FROM bolao");
    std::map<std::int64_t, Guardado> m;
    while (st.passo()) {
        std::string jogos;
        for (int j = 0; j < jogosPorConcurso; ++j)
            jogos += st.texto(7 + j) + " ";
        m[st.inteiro(0)] = {int(st.inteiro(1)), st.texto(2),        st.texto(3), st.inteiro(4),
                            int(st.inteiro(5)), int(st.inteiro(6)), jogos};
    }
    return m;
}

// The rules, pool by pool.
struct Modelo final {
    std::map<std::int64_t, Guardado> boloes;
    std::map<std::tuple<int, std::string, std::string>, std::int64_t> porCodigo;
    std::int64_t proximo = 1;

    RelatorioImportacao importar(int concurso, const std::vector<Linha>& linhas)
    {
        RelatorioImportacao r;
        std::map<std::pair<std::string, std::string>, std::int64_t> vistos;  // by shop and code: the line
        for (std::size_t i = 0; i < linhas.size(); ++i) {
            const Linha& l = linhas[i];
            const std::int64_t numero = std::int64_t(i) + 2;
            if (l.loterica == "999999") {
                r.rejeitadas.push_back({numero, "lotérica desconhecida: \"999999\""});
                continue;
            }
            const auto chave = std::make_pair(l.loterica, l.codigo);
            if (const auto v = vistos.find(chave); v != vistos.end()) {
                r.rejeitadas.push_back({numero, "o bolão \"" + l.codigo + "\" da lotérica \"" + l.loterica
                                                    + "\" já veio na linha " + std::to_string(v->second)});
                continue;
            }
            vistos[chave] = numero;
            const Guardado novo = guardadoDe(concurso, l);
            const auto id = porCodigo.try_emplace({concurso, l.loterica, l.codigo}, proximo);
            if (id.second) {
                boloes[proximo++] = novo;
                ++r.importados;
            } else if (boloes[id.first->second] == novo) {
                ++r.inalterados;
            } else {
                boloes[id.first->second] = novo;
                ++r.importados;
                ++r.substituidos;
            }
        }
        return r;
    }
};

// Lines of the three shops and an unknown one, with codes drawn from
// `codigos` of them so that some repeat within the file and some name pools
// already there.
std::vector<Linha> sortear(std::mt19937& sorte, int quantas, int codigos)
{
    std::vector<Linha> v;
    for (int i = 0; i < quantas; ++i) {
        Linha l;
        const unsigned qual = sorte() % 40;
        l.loterica = qual == 0 ? "999999" : lotericas[qual % 3];
        l.codigo = "C" + std::to_string(sorte() % unsigned(codigos));
        // Few values, so that a repeated line is often equal to its pool.
        l.preco = 5 + int(sorte() % 2);
        l.cotas = 10;
        l.disponiveis = int(sorte() % 2);
        for (int& j : l.jogos)
            j = sorte() % 8 == 0 ? int(sorte() % 7) : 0;
        v.push_back(std::move(l));
    }
    return v;
}

class ImportacaoComoOModelo : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* l : lotericas)
            b.loterica(l, std::string("Lotérica ") + l);
    }
    RelatorioImportacao importar(const std::vector<Linha>& linhas)
    {
        std::istringstream csv(csvDe(linhas));
        return importarCsv(b.banco(), csv, "boloes.csv");
    }
    // The current contest becomes a past one and `numero` the current one.
    void abrirConcurso(int numero)
    {
        b.banco().executar("UPDATE concurso SET atual = 0");
        b.banco().preparar("INSERT INTO concurso (numero, atual) VALUES (?1, 1)").ligar(1, numero).executar();
        concurso = numero;
    }
    void conferir(const RelatorioImportacao& r, const RelatorioImportacao& esperado)
    {
        EXPECT_EQ(r.importados, esperado.importados);
        EXPECT_EQ(r.substituidos, esperado.substituidos);
        EXPECT_EQ(r.inalterados, esperado.inalterados);
        ASSERT_NO_FATAL_FAILURE(conferirRejeitadas(r.rejeitadas, esperado.rejeitadas));
        const auto lido = lerBanco(b.banco());
        ASSERT_EQ(lido.size(), modelo.boloes.size());
        for (const auto& [id, g] : modelo.boloes) {
            const auto it = lido.find(id);
            ASSERT_NE(it, lido.end()) << "no pool " << id;
            ASSERT_EQ(it->second, g) << "pool " << id;
        }
        EXPECT_NE(raizDoIndice(), 0) << "the index on the codes is gone";
    }

    std::int64_t raizDoIndice() { return raizDoIndiceDosCodigos(b.banco()); }

    teste::BancoDeTeste b;
    Modelo modelo;
    int concurso = teste::concursoAtual;
};

// Sizes of the store before and of the file, in turn: files smaller than
// the store, files that outgrow it midway, and files into a new contest
// whose codes the past ones used.
TEST_F(ImportacaoComoOModelo, CadaLinhaComoAsRegrasDizem)
{
    struct Passo final {
        int abrir;  // a new current contest first, when not 0
        int linhas;
        int codigos;
    };
    const Passo passos[] = {
        {0, 100, 80}, {0, 900, 700}, {0, 40, 120}, {0, 3000, 2500}, {901, 6000, 3000}, {0, 2000, 4000}, {902, 300, 200},
    };
    std::mt19937 sorte(29);
    // Imports that wrote through the index, and those that built it anew
    // (its root page moves): the rules hold both ways, and both are seen.
    int refeito = 0, mantido = 0;
    for (const Passo& p : passos) {
        SCOPED_TRACE(std::to_string(p.linhas) + " lines, contest " + std::to_string(concurso));
        if (p.abrir)
            abrirConcurso(p.abrir);
        const std::vector<Linha> linhas = sortear(sorte, p.linhas, p.codigos);
        const RelatorioImportacao esperado = modelo.importar(concurso, linhas);
        const std::int64_t raiz = raizDoIndice();
        ASSERT_NO_FATAL_FAILURE(conferir(importar(linhas), esperado));
        ++(raizDoIndice() == raiz ? mantido : refeito);
    }
    EXPECT_GT(refeito, 0);
    EXPECT_GT(mantido, 0);
}

// Two codes of one shop whose hashes are the same, found by trying codes
// until two meet: the import must read each pool back and tell them apart.
TEST_F(ImportacaoComoOModelo, CodigosDeMesmoHashSaoDoisBoloes)
{
    std::map<std::uint32_t, std::string> vistos;
    std::pair<std::string, std::string> par;
    for (int i = 0; par.first.empty(); ++i) {
        const std::string codigo = "H" + std::to_string(i);
        const auto [it, novo] = vistos.emplace(CodigosEmMemoria::hash(lotericas[0], codigo), codigo);
        if (!novo)
            par = {it->second, codigo};
    }
    std::mt19937 sorte(3);
    // Enough new pools first for the import to go on without the index.
    std::vector<Linha> linhas = sortear(sorte, 600, 1'000'000);
    std::erase_if(linhas, [](const Linha& l) { return l.loterica == "999999"; });
    for (const std::string* codigo : {&par.first, &par.second, &par.first, &par.second}) {
        Linha l = linhas.front();
        l.loterica = lotericas[0];
        l.codigo = *codigo;
        l.disponiveis = int(linhas.size()) % 3;
        linhas.push_back(l);
    }
    const RelatorioImportacao esperado = modelo.importar(concurso, linhas);
    ASSERT_EQ(esperado.rejeitadas.size(), 2u);
    ASSERT_NO_FATAL_FAILURE(conferir(importar(linhas), esperado));
    // Then, past as many new pools again, each of the two replaced.
    std::vector<Linha> depois = sortear(sorte, 1000, 1'000'000);
    for (Linha& l : depois)
        l.codigo = "novo-" + l.codigo;
    for (const std::string* codigo : {&par.second, &par.first}) {
        Linha l = linhas.back();
        l.codigo = *codigo;
        l.disponiveis = 7;
        depois.push_back(l);
    }
    const RelatorioImportacao substituidos = modelo.importar(concurso, depois);
    ASSERT_EQ(substituidos.substituidos, 2);
    ASSERT_NO_FATAL_FAILURE(conferir(importar(depois), substituidos));
}

}  // namespace
