// The pool search over a million pools (or the count given first): the scan
// of the slices beside the same search as one SQLite query (in-memory
// database, the masks as integer columns under bitwise conditions), and
// beside one plain read of every slice that the search names, in the same
// run. varredura/ is the scan as the search runs it, keeping only what the
// list shows; todos/ the same scan listing every pool that fits. Each
// search reports its time per pool (por_bolao) and how many times faster
// than SQLite it is (x_sqlite); the medians over the repetitions close the
// output, with each scan's time over the plain read's.

#include "server/base/aleatorio.h"
#include "server/busca/busca.h"
#include "server/demo/demo.h"
#include "server/busca/filtro.h"
#include "server/busca/palpite.h"

#include "bench/comum/medidas.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace servidor;

namespace {

std::uint32_t quantidade = 1'000'000;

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
        exigir(sqlite3_exec(x->db,
                            "CREATE TABLE b (id INTEGER PRIMARY KEY, m INTEGER NOT NULL, preco INTEGER NOT NULL)",
                            nullptr, nullptr, nullptr),
               x->db);
        exigir(sqlite3_exec(x->db, "BEGIN", nullptr, nullptr, nullptr), x->db);
        sqlite3_stmt* ins = nullptr;
        exigir(sqlite3_prepare_v2(x->db, "INSERT INTO b (id, m, preco) VALUES (?1, ?2, ?3)", -1, &ins, nullptr), x->db);
        x->acervo.lotericas.push_back({"210000", "Lotérica", "", "Recife", "PE", ""});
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
        indexarBoloes(x->acervo);
        return x;
    }();
    return *d;
}

Filtro filtroDe(const Caso& c)
{
    return montarFiltro(std::get<Palpite>(lerPalpite(c.mat)), c.tp, c.ap);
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

// The whole search, order and cap included, as one query.
class ConsultaSqlite final {
public:
    explicit ConsultaSqlite(const Caso& caso) : db_(dados().db)
    {
        const Filtro f = filtroDe(caso);
        const std::string sql = "SELECT id, t + a AS erros FROM (SELECT id, preco, " + errosSql(3) + " AS t, "
                                + errosSql(4) + " AS a FROM b WHERE (m & ?1) = ?2) WHERE t <= ?5 AND a <= ?6 "
                                + "ORDER BY erros, preco, id LIMIT " + std::to_string(maximoLinhas);
        exigir(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st_, nullptr), db_);
        sqlite3_bind_int64(st_, 1, std::int64_t(f.relevantes));
        sqlite3_bind_int64(st_, 2, std::int64_t(f.exigidos));
        // The table holds plain masks: the triple rows as their three column bits.
        Mascara linhasTriplas = 0;
        for (int j = 0; j < jogosPorConcurso; ++j)
            if (f.triplos >> (inicioDosTriplos + j) & 1)
                linhasTriplas |= noJogo(todasColunas, j);
        sqlite3_bind_int64(st_, 3, std::int64_t(linhasTriplas));
        sqlite3_bind_int64(st_, 4, std::int64_t(f.amarelos));
        sqlite3_bind_int(st_, 5, f.toleranciaTriplos);
        sqlite3_bind_int(st_, 6, f.toleranciaAmarelos);
    }
    ~ConsultaSqlite() { sqlite3_finalize(st_); }
    ConsultaSqlite(const ConsultaSqlite&) = delete;
    ConsultaSqlite& operator=(const ConsultaSqlite&) = delete;

    void executar()
    {
        while (sqlite3_step(st_) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_int64(st_, 0));
        sqlite3_reset(st_);
    }

    std::vector<std::int64_t> ids()
    {
        std::vector<std::int64_t> v;
        while (sqlite3_step(st_) == SQLITE_ROW)
            v.push_back(sqlite3_column_int64(st_, 0));
        sqlite3_reset(st_);
        return v;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

// Seconds per SQLite query, by case: every iteration of the sqlite/ runs.
std::map<std::string, std::vector<double>>& temposSqlite()
{
    static std::map<std::string, std::vector<double>> t;
    return t;
}

double segundosSqlite(const Caso& caso)
{
    std::vector<double>& t = temposSqlite()[caso.nome];
    // Filtered out of this run: measured here, so that the ratio stays side by side.
    if (t.empty()) {
        ConsultaSqlite consulta(caso);
        for (int i = 0; i < 5; ++i) {
            const auto inicio = std::chrono::steady_clock::now();
            consulta.executar();
            t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count());
        }
    }
    return bench::mediana(t);
}

// Runs the loop and reports the time per pool, the pools found (before the
// cap of maximoLinhas) and, for the searches in memory, how many times
// faster than the SQLite query they are.
template <class Corpo> void medir(benchmark::State& estado, const Caso& caso, bool emMemoria, Corpo corpo)
{
    std::vector<double> tempos;
    for (auto _ : estado) {
        const auto inicio = std::chrono::steady_clock::now();
        corpo();
        tempos.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count());
    }
    estado.counters["por_bolao"] = benchmark::Counter(double(quantidade), benchmark::Counter::kIsIterationInvariantRate
                                                                              | benchmark::Counter::kInvert);
    estado.counters["achados"] = double(filtrar(dados().acervo.fatias, filtroDe(caso)).size());
    if (emMemoria) {
        estado.counters["x_sqlite"] = segundosSqlite(caso) / bench::mediana(tempos);
    } else {
        auto& t = temposSqlite()[caso.nome];
        t.insert(t.end(), tempos.begin(), tempos.end());
    }
}

void busca(benchmark::State& estado, const Caso& caso)
{
    const Acervo& a = dados().acervo;
    const Filtro f = filtroDe(caso);
    medir(estado, caso, true, [&] {
        const auto e = buscarBoloes(a, f);
        benchmark::DoNotOptimize(e.achados.data());
    });
}

// The scan as the search runs it, keeping only what the list shows and
// counting the rest, without turning places in the slices into pools.
void varredura(benchmark::State& estado, const Caso& caso)
{
    const Acervo& a = dados().acervo;
    const Filtro f = filtroDe(caso);
    medir(estado, caso, true, [&] {
        const auto e = selecionar(a.fatias, f, maximoLinhas);
        benchmark::DoNotOptimize(e.achados.data());
    });
}

// The same scan listing every pool that fits, as the tests read it.
void todos(benchmark::State& estado, const Caso& caso)
{
    const Acervo& a = dados().acervo;
    const Filtro f = filtroDe(caso);
    medir(estado, caso, true, [&] {
        const auto achados = filtrar(a.fatias, f);
        benchmark::DoNotOptimize(achados.data());
    });
}

// The floor under the scan: every slice the search names read once, one
// after another, at the memory's streaming speed.
void leitura(benchmark::State& estado, const Caso& caso)
{
    const Fatias& fatias = dados().acervo.fatias;
    const Filtro f = filtroDe(caso);
    std::vector<const std::uint64_t*> lidas{fatias.existentes()};
    for (Mascara m = f.relevantes | f.triplos | f.amarelos; m != 0; m &= m - 1)
        lidas.push_back(fatias.fatia(std::countr_zero(m)));
    medir(estado, caso, true, [&] {
        std::uint64_t soma = 0;
        for (const std::uint64_t* fatia : lidas)
            for (std::size_t w = 0; w < fatias.palavras(); ++w)
                soma |= fatia[w];
        benchmark::DoNotOptimize(soma);
    });
    estado.counters["fatias"] = double(lidas.size());
    estado.counters["GB/s"] = benchmark::Counter(double(lidas.size() * fatias.palavras() * 8) / 1e9,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

void sqlite(benchmark::State& estado, const Caso& caso)
{
    ConsultaSqlite consulta(caso);
    medir(estado, caso, false, [&] { consulta.executar(); });
}

// The console report, then the medians over the repetitions of each run.
class Relator final : public benchmark::ConsoleReporter {
public:
    Relator() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            // Each repetition, or only the median when the repetitions are not reported.
            const bool repeticao = r.run_type == Run::RT_Iteration && r.iterations > 0;
            if (!repeticao && !(r.run_type == Run::RT_Aggregate && r.aggregate_name == "median"))
                continue;
            Medidas& m = medidas_[r.run_name.function_name];
            const double segundos = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            m.nsPorBolao.push_back(segundos * 1e9 / quantidade);
            if (const auto x = r.counters.find("x_sqlite"); x != r.counters.end())
                m.vezes.push_back(x->second.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void imprimirMedianas() const
    {
        std::printf("\nmedianas (ns por bolão; vezes mais rápido que a mesma busca no SQLite):\n");
        for (const auto& [nome, m] : medidas_) {
            std::printf("  %-26s %8.3f ns/bolão", nome.c_str(), bench::mediana(m.nsPorBolao));
            if (!m.vezes.empty())
                std::printf("  %6.0fx o SQLite", bench::mediana(m.vezes));
            std::printf("\n");
        }
        for (const auto& [nome, m] : medidas_) {
            const auto leitura = medidas_.find("leitura" + nome.substr(nome.find('/')));
            if ((nome.starts_with("varredura/") || nome.starts_with("todos/")) && leitura != medidas_.end())
                std::printf("  %-26s %8.2f x a leitura das suas fatias\n", nome.c_str(),
                            bench::mediana(m.nsPorBolao) / bench::mediana(leitura->second.nsPorBolao));
        }
    }

private:
    struct Medidas final {
        std::vector<double> nsPorBolao;
        std::vector<double> vezes;
    };
    std::map<std::string, Medidas> medidas_;
};

// Both sides must give the same answer, or the comparison means nothing.
bool mesmasRespostas()
{
    for (const Caso& c : casos) {
        std::vector<std::int64_t> memoria;
        for (const Achado& a : buscarBoloes(dados().acervo, filtroDe(c)).achados)
            memoria.push_back(dados().acervo.boloes[a.bolao].id);
        if (memoria != ConsultaSqlite(c).ids()) {
            std::fprintf(stderr, "%s: a busca em memória e o SQLite não dão os mesmos bolões\n", c.nome);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::isdigit(static_cast<unsigned char>(argv[1][0]))) {
        quantidade = std::uint32_t(std::stoul(argv[1]));
        std::copy(argv + 2, argv + argc + 1, argv + 1);
        --argc;
    }
    if (!mesmasRespostas())
        return 1;
    // SQLite first: the searches in memory compare themselves with its times.
    for (const Caso& c : casos)
        benchmark::RegisterBenchmark((std::string("sqlite/") + c.nome).c_str(), sqlite, c)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    for (const Caso& c : casos) {
        benchmark::RegisterBenchmark((std::string("busca/") + c.nome).c_str(), busca, c)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("varredura/") + c.nome).c_str(), varredura, c)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("todos/") + c.nome).c_str(), todos, c)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("leitura/") + c.nome).c_str(), leitura, c)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Relator relator;
    benchmark::RunSpecifiedBenchmarks(&relator);
    relator.imprimirMedianas();
    benchmark::Shutdown();
    return 0;
}
