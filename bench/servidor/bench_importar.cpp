// Importing a CSV of a million pools into the demo store, beside the plainest
// write of the same rows: the file read line by line, each line cut at ";"
// and its 19 fields inserted as they are into a table with no key, no check
// and no index, one prepared statement in one transaction. Each round starts
// from a fresh copy of the store; the rounds alternate the order of the sides.
// Beside the time, the processor time each side took (the import reads the
// file on a thread of its own and sorts its index on a few), and the
// machine's load before and after, since the machines these run on are shared.
//
//   bench_importar [boloes] [rodadas]
//
// The store and the CSV are made once and kept beside the executable.
#include "server/acervo/banco.h"
#include "server/acervo/importar_csv.h"
#include "server/demo/demo.h"

#include "bench/comum/medidas.h"
#include "bench/servidor/bench_importar_comum.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace servidor;
using namespace bench;
namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    const std::int64_t quantos = argc > 1 ? std::atoll(argv[1]) : 1'000'000;
    const int rodadas = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const fs::path pasta = fs::canonical("/proc/self/exe").parent_path();
    const std::string original = (pasta / "importar-demo.db").string();
    const std::string csv = (pasta / ("importar-" + std::to_string(quantos) + ".csv")).string();
    const std::string banco = (pasta / "importar-rodada.db").string();
    if (!fs::exists(original))
        gerarDemoEmArquivo(original);
    if (!fs::exists(csv)) {
        std::printf("generating %s (once)...\n", csv.c_str());
        std::fflush(stdout);
        gerarCsv(original, csv, quantos);
    }
    std::printf("%s: %.0f MB, %lld pools, into the demo store (%.0f MB)\n", csv.c_str(),
                double(fs::file_size(csv)) / 1e6, static_cast<long long>(quantos),
                double(fs::file_size(original)) / 1e6);

    std::printf("load before: %s (%u cores)\n", carga().c_str(), nucleos());
    std::vector<double> nossa, simples, cpuNossa, cpuSimples;
    std::int64_t importados = 0;
    for (int r = 0; r < rodadas; ++r) {
        const auto lado = [&](bool nosso) {
            fs::remove(banco + "-journal");
            fs::copy_file(original, banco, fs::copy_options::overwrite_existing);
            const Tempo t = nosso ? medir([&] { importados = importarArquivo(banco, csv).importados; })
                                  : medir([&] { escritaSimples(banco, csv); });
            (nosso ? nossa : simples).push_back(t.parede);
            (nosso ? cpuNossa : cpuSimples).push_back(t.cpu);
        };
        lado(r % 2 == 0);
        lado(r % 2 != 0);
    }
    fs::remove(banco);
    if (importados != quantos) {
        std::fprintf(stderr, "imported %lld pools instead of %lld\n", static_cast<long long>(importados),
                     static_cast<long long>(quantos));
        return 1;
    }
    const double n = bench::mediana(nossa), s = bench::mediana(simples);
    const double minN = *std::min_element(nossa.begin(), nossa.end());
    const double minS = *std::min_element(simples.begin(), simples.end());
    std::printf("%d rounds, alternating; load after: %s\n", rodadas, carga().c_str());
    std::printf("  %-28s median %6.2f s, min %6.2f s (%.2f us a pool), processor %6.2f s\n", "importarArquivo", n, minN,
                n * 1e6 / double(quantos), bench::mediana(cpuNossa));
    std::printf("  %-28s median %6.2f s, min %6.2f s (%.2f us a pool), processor %6.2f s\n",
                "plain INSERT of the fields", s, minS, s * 1e6 / double(quantos), bench::mediana(cpuSimples));
    std::printf("ratio import / plain write: %.2f (min / min %.2f); processor time %.2f\n", n / s, minN / minS,
                bench::mediana(cpuNossa) / bench::mediana(cpuSimples));
    std::printf("target: ratio <= 1.5: %s\n", n / s <= 1.5 ? "met" : "MISSED");
    return 0;
}
