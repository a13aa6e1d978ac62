// The pool search over a million pools: the in-memory mask scan beside the
// same search as one SQLite query (in-memory database, the masks as integer
// columns under bitwise conditions). Prints the ratio at the end.

#include "server/aleatorio.h"
#include "server/busca.h"
#include "server/demo.h"
#include "server/filtro.h"
#include "server/palpite.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace servidor;

namespace {

constexpr std::uint32_t quantidade = 1'000'000;

struct Caso final {
    const char* nome;
    const char* mat;
    int tp;
    int ap;
};

// Picks a player would make: a few secos and doubles on favourites, a red,
// and for the second some triples and yellows with tolerance.
const Caso casos[] = {
    {"tolerancia_zero", "1,CRLFCRLF1,X,CRLFCRLF2RCRLFCRLFCRLFXACRLFCRLFCRLFCRLFCRLFCRLFCRLF", 0, 0},
    {"tolerancias_1_1", "1,X,2,CRLF1ACRLFCRLF1,X,2,CRLF2RCRLFCRLF1,X,2,CRLFXACRLFCRLF1ACRLFCRLFCRLFCRLF1,CRLF", 1, 1},
};

struct Dados final {
    Acervo acervo;
    sqlite3* db = nullptr;
    ~Dados() { sqlite3_close(db); }
};

void exigir(int codigo, sqlite3* db)
{
    if (codigo != SQLITE_OK && codigo != SQLITE_DONE && codigo != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

const Dados& dados()
{
    static const std::unique_ptr<Dados> d = [] {
        auto x = std::make_unique<Dados>();
        Aleatorio sorte(sementeDemo);
        const auto jogos = sortearJogos(sorte);
        exigir(sqlite3_open(":memory:", &x->db), x->db);
        exigir(sqlite3_exec(x->db, "CREATE TABLE b (id INTEGER PRIMARY KEY, m INTEGER NOT NULL, preco INTEGER NOT NULL)",
                            nullptr, nullptr, nullptr), x->db);
        exigir(sqlite3_exec(x->db, "BEGIN", nullptr, nullptr, nullptr), x->db);
        sqlite3_stmt* ins = nullptr;
        exigir(sqlite3_prepare_v2(x->db, "INSERT INTO b (id, m, preco) VALUES (?1, ?2, ?3)", -1, &ins, nullptr), x->db);
        for (std::uint32_t i = 0; i < quantidade; ++i) {
            const Mascara m = sortearColunas(sorte, jogos);
            const std::int64_t preco = 500 + 50 * std::int64_t(sorte.abaixoDe(2000));
            x->acervo.mascaras.push_back(comTriplos(m));
            x->acervo.boloes.push_back({i, 0, preco, 10, 5});
            sqlite3_bind_int64(ins, 1, i);
            sqlite3_bind_int64(ins, 2, std::int64_t(m));
            sqlite3_bind_int64(ins, 3, preco);
            exigir(sqlite3_step(ins), x->db);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        exigir(sqlite3_exec(x->db, "COMMIT", nullptr, nullptr, nullptr), x->db);
        return x;
    }();
    return *d;
}

Filtro filtroDe(const Caso& c)
{
    return montarFiltro(std::get<Palpite>(lerPalpite(c.mat)), c.tp, c.ap);
}

void porBolao(benchmark::State& estado, std::size_t achados)
{
    estado.counters["por_bolao"] = benchmark::Counter(
        double(quantidade), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    estado.counters["achados"] = double(achados);  // before the cap of maximoLinhas
}

void memoria(benchmark::State& estado, const Caso& caso)
{
    const Acervo& a = dados().acervo;
    const Filtro f = filtroDe(caso);
    for (auto _ : estado) {
        const auto achados = buscarBoloes(a, f);
        benchmark::DoNotOptimize(achados.data());
    }
    porBolao(estado, filtrar(a.mascaras, f).size());
}

// The scan alone, without ordering and cutting the list.
void varredura(benchmark::State& estado, const Caso& caso)
{
    const Acervo& a = dados().acervo;
    const Filtro f = filtroDe(caso);
    for (auto _ : estado) {
        const auto achados = filtrar(a.mascaras, f);
        benchmark::DoNotOptimize(achados.data());
    }
    porBolao(estado, filtrar(a.mascaras, f).size());
}

// The misses of a tolerated set, counted per row as the scan does it with
// a population count, which SQLite lacks.
std::string errosSql(int parametro)
{
    std::string t = "(";
    for (int j = 0; j < jogosPorConcurso; ++j)
        t += std::string(j ? " + " : "") + "((((~m) & ?" + std::to_string(parametro) + ") >> " + std::to_string(3 * j)
            + ") & 7 != 0)";
    return t + ")";
}

void sqlite(benchmark::State& estado, const Caso& caso)
{
    const Dados& d = dados();
    const Filtro f = filtroDe(caso);
    const std::string sql = "SELECT id, t + a AS erros FROM (SELECT id, preco, " + errosSql(3) + " AS t, "
        + errosSql(4) + " AS a FROM b WHERE (m & ?1) = ?2) WHERE t <= ?5 AND a <= ?6 "
        + "ORDER BY erros, preco, id LIMIT " + std::to_string(maximoLinhas);
    sqlite3_stmt* st = nullptr;
    exigir(sqlite3_prepare_v2(d.db, sql.c_str(), -1, &st, nullptr), d.db);
    sqlite3_bind_int64(st, 1, std::int64_t(f.relevantes));
    sqlite3_bind_int64(st, 2, std::int64_t(f.exigidos));
    // The table holds plain masks: the triple rows as their three column bits.
    Mascara linhasTriplas = 0;
    for (int j = 0; j < jogosPorConcurso; ++j)
        if (f.triplos >> (inicioDosTriplos + j) & 1)
            linhasTriplas |= noJogo(todasColunas, j);
    sqlite3_bind_int64(st, 3, std::int64_t(linhasTriplas));
    sqlite3_bind_int64(st, 4, std::int64_t(f.amarelos));
    sqlite3_bind_int(st, 5, f.toleranciaTriplos);
    sqlite3_bind_int(st, 6, f.toleranciaAmarelos);
    for (auto _ : estado) {
        while (sqlite3_step(st) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_int64(st, 0));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    porBolao(estado, filtrar(d.acervo.mascaras, f).size());
}

// The console report, keeping each run's time per iteration for the ratio.
class Relator final : public benchmark::ConsoleReporter {
public:
    Relator() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                tempos_[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }

    void imprimirRazoes() const
    {
        for (const Caso& c : casos) {
            const auto m = tempos_.find(std::string("memoria/") + c.nome);
            const auto s = tempos_.find(std::string("sqlite/") + c.nome + "/iterations:5");
            if (m == tempos_.end() || s == tempos_.end())
                continue;
            std::printf("%s: %.2f ns por bolão em memória, %.1f ns no SQLite; SQLite/memória = %.0fx\n", c.nome,
                        m->second * 1e9 / quantidade, s->second * 1e9 / quantidade, s->second / m->second);
        }
    }

private:
    std::map<std::string, double> tempos_;
};

}  // namespace

int main(int argc, char** argv)
{
    for (const Caso& c : casos) {
        benchmark::RegisterBenchmark((std::string("memoria/") + c.nome).c_str(), memoria, c)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("varredura/") + c.nome).c_str(), varredura, c)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("sqlite/") + c.nome).c_str(), sqlite, c)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Relator relator;
    benchmark::RunSpecifiedBenchmarks(&relator);
    relator.imprimirRazoes();
    benchmark::Shutdown();
    return 0;
}
