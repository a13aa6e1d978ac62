#include "tests/server/apoio_banco.h"

#include "server/busca/fatias.h"
#include "server/acervo/importar_csv.h"
#include "server/busca/mascara.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace teste {

using namespace servidor;

PastaDeTeste::PastaDeTeste(const std::string& nome)
    : caminho_(std::filesystem::temp_directory_path() / ("quinvara-" + nome + "-" + std::to_string(::getpid())))
{
    std::filesystem::remove_all(caminho_);
    std::filesystem::create_directories(caminho_);
}

PastaDeTeste::~PastaDeTeste()
{
    std::error_code erro;
    std::filesystem::remove_all(caminho_, erro);
}

std::string lerArquivo(const std::string& caminho)
{
    std::ifstream f(caminho, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

void gravarArquivo(const std::string& caminho, const std::string& conteudo)
{
    std::ofstream(caminho, std::ios::binary) << conteudo;
}

void gerarBanco(const std::string& caminho, const TamanhoDemo& tamanho)
{
    gerarDemoEmArquivo(caminho, tamanho);
}

namespace {

// The pools' table as it began, up to its first match: each version adds to it.
const std::string inicioDaTabelaAntiga = R"sql(
CREATE TABLE bolao_antigo (
    id INTEGER PRIMARY KEY,
    concurso INTEGER NOT NULL REFERENCES concurso (numero),
    loterica TEXT NOT NULL REFERENCES loterica (codigo),
    preco_cota INTEGER NOT NULL CHECK (preco_cota > 0), -- centavos
    cotas INTEGER NOT NULL CHECK (cotas > 0),
    cotas_disponiveis INTEGER NOT NULL CHECK (cotas_disponiveis BETWEEN 0 AND cotas))sql";

// The pools' table made anew as `tabela` (named bolao_antigo), with the
// `colunas` it shares with today's, its index and its version; `depois` runs
// in the same transaction.
void trocarTabela(const std::string& caminho, const std::string& tabela, const std::string& colunas, const char* indice,
                  int versao, const char* depois = nullptr)
{
    Banco b(caminho, Banco::Modo::escrita);
    b.executar("PRAGMA foreign_keys = OFF");
    b.executar("BEGIN");
    b.executar(tabela.c_str());
    b.executar(("INSERT INTO bolao_antigo (" + colunas + ") SELECT " + colunas + " FROM bolao").c_str());
    b.executar("DROP TABLE bolao");
    b.executar("ALTER TABLE bolao_antigo RENAME TO bolao");
    b.executar(indice);
    if (depois)
        b.executar(depois);
    // The publishing keys came with version 4.
    if (versao < 4)
        b.executar("DROP TABLE IF EXISTS chave_publicacao");
    b.executar(("PRAGMA user_version = " + std::to_string(versao)).c_str());
    b.executar("COMMIT");
    b.executar("VACUUM");
}

}  // namespace

void voltarParaVersao1(const std::string& caminho)
{
    // The first schema's table, as it was written: each text checked.
    std::string tabela = inicioDaTabelaAntiga;
    std::string colunas = "id, concurso, loterica, preco_cota, cotas, cotas_disponiveis";
    for (int j = 1; j <= jogosPorConcurso; ++j) {
        const std::string c = "j" + std::to_string(j);
        tabela += ",\n    " + c + " TEXT NOT NULL CHECK (";
        const char* separador = "";
        for (const char* valor : {"1", "X", "2", "1X", "12", "X2", "1X2"}) {
            tabela += separador + c + " = '" + valor + "'";
            separador = " OR ";
        }
        tabela += ")";
        colunas += ", " + c;
    }
    trocarTabela(caminho, tabela + "\n)", colunas, "CREATE INDEX bolao_por_concurso ON bolao (concurso, loterica)", 1,
                 "ALTER TABLE loterica DROP COLUMN removida");
}

namespace {

// The table of versions 2 to 4, as they wrote it, at `versao`.
void voltarParaTabelaDaVersao3(const std::string& caminho, int versao)
{
    // The table of versions 2 to 4, as they wrote it: the pool's own code,
    // and SQLite computes the mask from the texts, bit 3·(j−1)+c for column
    // c of match j and bit 41+j when match j is a triple.
    std::string tabela = inicioDaTabelaAntiga + ",\n    codigo_bolao TEXT";
    std::string colunas = "id, concurso, loterica, preco_cota, cotas, cotas_disponiveis, codigo_bolao";
    std::string mascara;
    for (int j = 1; j <= jogosPorConcurso; ++j) {
        const std::string c = "j" + std::to_string(j);
        tabela += ",\n    " + c + " TEXT";
        colunas += ", " + c;
        mascara += std::string(j > 1 ? " + " : "") + "CASE " + c;
        const std::pair<const char*, std::uint64_t> valores[] = {{"1", 1},  {"X", 2},  {"2", 4},  {"1X", 3},
                                                                 {"12", 5}, {"X2", 6}, {"1X2", 7}};
        for (const auto& [texto, bits] : valores) {
            std::uint64_t m = bits << (3 * (j - 1));
            if (bits == 7)
                m |= std::uint64_t{1} << (41 + j);
            mascara += std::string(" WHEN '") + texto + "' THEN " + std::to_string(m);
        }
        mascara += " END";
    }
    tabela += ",\n    mascara INTEGER NOT NULL GENERATED ALWAYS AS (" + mascara + ") STORED\n)";
    trocarTabela(caminho, tabela, colunas,
                 "CREATE UNIQUE INDEX bolao_por_codigo ON bolao (concurso, loterica, codigo_bolao)", versao);
}

}  // namespace

void voltarParaVersao3(const std::string& caminho)
{
    voltarParaTabelaDaVersao3(caminho, 3);
}

void voltarParaVersao4(const std::string& caminho)
{
    voltarParaTabelaDaVersao3(caminho, 4);
}

void voltarParaVersao2(const std::string& caminho)
{
    voltarParaVersao3(caminho);
    Banco b(caminho, Banco::Modo::escrita);
    b.executar("ALTER TABLE loterica DROP COLUMN removida");
    b.executar("PRAGMA user_version = 2");
    b.executar("VACUUM");
}

std::string csvDeBoloes(const std::string& banco, int quantos, int primeiro)
{
    std::string codigo;
    {
        Banco b(banco, Banco::Modo::leitura);
        Instrucao st = b.preparar("SELECT codigo FROM loterica ORDER BY codigo LIMIT 1");
        if (!st.passo())
            throw std::runtime_error("sem lotérica");
        codigo = st.texto(0);
    }
    std::string t = "codigo_loterica;codigo_bolao;preco_cota;cotas;cotas_disponiveis;j1;j2;j3;j4;j5;j6;j7;j8;j9;j10;"
                    "j11;j12;j13;j14\n";
    for (int i = 0; i < quantos; ++i)
        t += codigo + ";T" + std::to_string(primeiro + i) + ";" + std::to_string(5 + i % 50) + ",50;20;"
             + std::to_string(i % 21) + ";1X2;X;2;12;1X;X2;1;1;1;1;1;1;1;" + "12X"[i % 3] + "\n";
    return t;
}

std::int64_t contarBoloes(const std::string& caminho)
{
    Banco b(caminho, Banco::Modo::leitura);
    Instrucao st = b.preparar("SELECT count(*) FROM bolao");
    return st.passo() ? st.inteiro(0) : -1;
}

std::int64_t versaoDoBanco(const std::string& caminho)
{
    Banco b(caminho, Banco::Modo::leitura);
    Instrucao st = b.preparar("PRAGMA user_version");
    return st.passo() ? st.inteiro(0) : -1;
}

std::int64_t paginaDe(const std::string& caminho, const std::string& nome)
{
    Banco b(caminho, Banco::Modo::leitura);
    Instrucao st = b.preparar("SELECT pageno FROM dbstat WHERE name = ?1 ORDER BY pagetype = 'leaf' DESC, "
                              "pageno DESC LIMIT 1");
    st.ligar(1, nome);
    if (!st.passo())
        throw std::runtime_error("sem página de " + nome);
    return st.inteiro(0);
}

void escreverNaPagina(const std::string& caminho, std::int64_t pagina, std::size_t desvio, const std::string& bytes)
{
    constexpr std::int64_t tamanhoPagina = 4096;
    std::fstream f(caminho, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp((pagina - 1) * tamanhoPagina + std::int64_t(desvio));
    f.write(bytes.data(), std::streamsize(bytes.size()));
    if (!f)
        throw std::runtime_error("não foi possível danificar " + caminho);
}

std::vector<std::string> resumo(const Acervo& a)
{
    std::vector<std::string> v;
    const auto linha = [&](const std::string& t) { v.push_back(t); };
    linha("concurso " + std::to_string(a.concurso));
    for (const Jogo& j : a.jogos)
        linha("jogo " + j.time1 + " x " + j.time2 + " " + std::to_string(j.pct1) + "/" + std::to_string(j.pctX) + "/"
              + std::to_string(j.pct2));
    for (std::size_t l = 0; l < a.lotericas.size(); ++l) {
        std::string t = "loterica " + a.lotericas[l].codigo + " " + a.lotericas[l].nome + ":";
        for (const std::uint32_t b : a.boloesDaLoterica.at(l))
            t += " " + std::to_string(b);
        linha(t);
    }
    for (std::size_t i = 0; i < a.boloes.size(); ++i) {
        const Bolao& b = a.boloes[i];
        linha("bolao " + std::to_string(b.id) + " " + a.lotericas.at(b.loterica).codigo + " "
              + std::to_string(b.precoCota) + " " + std::to_string(b.cotas) + " " + std::to_string(b.cotasDisponiveis)
              + " " + std::to_string(a.mascaras.at(i)));
    }
    std::string ordem = "ordem:";
    for (const std::uint32_t b : a.boloesPorPreco)
        ordem += " " + std::to_string(b);
    linha(ordem);
    linha("fatias " + std::to_string(a.fatias.boloes()) + " " + std::to_string(a.fatias.palavras()));
    for (int bit = 0; bit <= bitsPorMascara && a.fatias.palavras() > 0; ++bit) {
        std::ostringstream t;
        t << "fatia " << bit << std::hex;
        for (std::size_t w = 0; w < a.fatias.palavras(); ++w)
            t << " " << a.fatias.fatia(bit)[w];
        linha(t.str());
    }
    for (const auto* ranking : {&a.rankingSecos, &a.rankingPontos})
        for (const Classificacao& c : *ranking)
            linha("ranking " + a.lotericas.at(c.loterica).codigo + " " + std::to_string(c.pontos) + " "
                  + std::to_string(c.boloes) + " " + std::to_string(c.investido));
    return v;
}

}  // namespace teste
