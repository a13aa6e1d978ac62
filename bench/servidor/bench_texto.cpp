// The text of a pool-search answer, on the demo store: the 1,000 lines of
// the search without marks (118 KB) and the 124 of the 14.8 KB search,
// written as the server writes them (atual/), beside the lines as the
// server first wrote them, piece by piece (antiga/, the tests' reference),
// and beside a plain copy of the same bytes into a new text (copia/): what
// an answer costs at the least once it is known. The search itself is done
// once, outside the loops. Closes with the medians' ratios.

#include "server/acervo/banco.h"
#include "server/acervo/carregar_acervo.h"
#include "server/busca/busca.h"
#include "server/busca/filtro.h"
#include "server/busca/palpite.h"
#include "server/demo/demo.h"
#include "server/protocolo/respostas.h"
#include "tests/server/busca/linhas_antigas.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace servidor;

namespace {

struct Caso final {
    const char* nome;
    const char* mat;
};

const Caso casos[] = {
    {"busca118k", "CRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLF"},
    {"busca14k", "1,CRLF1,CRLF1,2,CRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLF"},
};

const Acervo& acervo()
{
    static const std::unique_ptr<Acervo> a = [] {
        Banco b(":memory:", Banco::Modo::criar);
        gerarDemo(b);
        return std::make_unique<Acervo>(carregarAcervo(b));
    }();
    return *a;
}

const Encontrados& encontrados(const Caso& c)
{
    static std::map<std::string, Encontrados> e;
    auto it = e.find(c.nome);
    if (it == e.end())
        it = e.emplace(c.nome, buscarBoloes(acervo(), montarFiltro(std::get<Palpite>(lerPalpite(c.mat)), 0, 0))).first;
    return it->second;
}

std::map<std::string, double>& medianas()
{
    static std::map<std::string, double> m;
    return m;
}

void atual(benchmark::State& estado, const Caso& c)
{
    const Encontrados& e = encontrados(c);
    for (auto _ : estado)
        benchmark::DoNotOptimize(respostaResultados(acervo(), e, estreitarPesquisa));
}

void antiga(benchmark::State& estado, const Caso& c)
{
    const Encontrados& e = encontrados(c);
    for (auto _ : estado)
        benchmark::DoNotOptimize(teste::linhasAntigas(acervo(), e.achados));
}

void copia(benchmark::State& estado, const Caso& c)
{
    const std::string pronta = respostaResultados(acervo(), encontrados(c), estreitarPesquisa);
    for (auto _ : estado) {
        std::string nova(pronta);
        benchmark::DoNotOptimize(nova);
    }
    estado.counters["bytes"] = double(pronta.size());
}

// Keeps each aggregate's median, to close the output with the ratios.
class Relatorio final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medianas()[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    acervo();
    for (const Caso& c : casos) {
        benchmark::RegisterBenchmark((std::string("atual/") + c.nome).c_str(), atual, c);
        benchmark::RegisterBenchmark((std::string("antiga/") + c.nome).c_str(), antiga, c);
        benchmark::RegisterBenchmark((std::string("copia/") + c.nome).c_str(), copia, c);
    }
    benchmark::Initialize(&argc, argv);
    Relatorio relatorio;
    benchmark::RunSpecifiedBenchmarks(&relatorio);
    benchmark::Shutdown();
    for (const Caso& c : casos) {
        const auto m = [&](const char* lado) { return medianas()[std::string(lado) + "/" + c.nome]; };
        if (m("atual") > 0 && m("antiga") > 0 && m("copia") > 0)
            std::printf("%s: atual / antiga %.2f, atual / cópia %.2f (medianas)\n", c.nome, m("atual") / m("antiga"),
                        m("atual") / m("copia"));
    }
    return 0;
}
