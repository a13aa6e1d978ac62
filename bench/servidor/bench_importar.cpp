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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

using namespace servidor;
namespace fs = std::filesystem;

namespace {

double agora()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// User and system time of the whole process, every thread.
double processador()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

std::string carga()
{
    std::ifstream f("/proc/loadavg");
    std::string um, cinco, quinze;
    f >> um >> cinco >> quinze;
    return um + " " + cinco + " " + quinze;
}

struct Tempo final {
    double parede = 0;
    double cpu = 0;
};

template <class F>
Tempo medir(F&& f)
{
    const double inicio = agora(), cpu = processador();
    f();
    return {agora() - inicio, processador() - cpu};
}

// Pools of every shop of the store, in random order, each with a code of its own.
void gerarCsv(const std::string& banco, const std::string& csv, std::int64_t quantos)
{
    std::vector<std::string> lotericas;
    {
        Banco b(banco, Banco::Modo::leitura);
        Instrucao st = b.preparar("SELECT codigo FROM loterica");
        while (st.passo())
            lotericas.push_back(st.texto(0));
    }
    const char* colunas[] = {"1", "X", "2", "1X", "12", "X2", "1X2"};
    std::mt19937 sorte(7);
    std::ofstream f(csv + ".novo", std::ios::binary);
    f << "codigo_loterica;codigo_bolao;preco_cota;cotas;cotas_disponiveis;j1;j2;j3;j4;j5;j6;j7;j8;j9;j10;j11;j12;"
         "j13;j14\n";
    for (std::int64_t i = 0; i < quantos; ++i) {
        f << lotericas[sorte() % lotericas.size()] << ';';
        f << "B" << i;
        const unsigned cotas = 1 + sorte() % 50;
        f << ';' << 5 + sorte() % 95 << ",50;" << cotas << ';' << sorte() % (cotas + 1);
        for (int j = 0; j < 14; ++j)
            f << ';' << colunas[sorte() % 7];
        f << '\n';
    }
    f.close();
    fs::rename(csv + ".novo", csv);
}

void escritaSimples(const std::string& banco, const std::string& csv)
{
    Banco b(banco, Banco::Modo::escrita);
    b.executar("CREATE TABLE simples (c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, c17, "
               "c18, c19)");
    Transacao t(b, Transacao::Tipo::escrita);
    Instrucao st = b.preparar("INSERT INTO simples VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
                              "?14, ?15, ?16, ?17, ?18, ?19)");
    std::ifstream f(csv, std::ios::binary);
    std::string linha;
    std::getline(f, linha);
    while (std::getline(f, linha)) {
        std::size_t de = 0;
        for (int i = 1; i <= 19; ++i) {
            const std::size_t ate = std::min(linha.find(';', de), linha.size());
            st.ligar(i, std::string_view(linha).substr(de, ate - de));
            de = ate + 1;
        }
        st.executar();
    }
    t.confirmar();
}

}  // namespace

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

    std::printf("load before: %s (%u cores)\n", carga().c_str(), std::thread::hardware_concurrency());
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
    std::printf("  %-28s median %6.2f s, min %6.2f s (%.2f us a pool), processor %6.2f s\n", "importarArquivo", n,
                minN, n * 1e6 / double(quantos), bench::mediana(cpuNossa));
    std::printf("  %-28s median %6.2f s, min %6.2f s (%.2f us a pool), processor %6.2f s\n",
                "plain INSERT of the fields", s, minS, s * 1e6 / double(quantos), bench::mediana(cpuSimples));
    std::printf("ratio import / plain write: %.2f (min / min %.2f); processor time %.2f\n", n / s, minN / minS,
                bench::mediana(cpuNossa) / bench::mediana(cpuSimples));
    std::printf("target: ratio <= 1.5: %s\n", n / s <= 1.5 ? "met" : "MISSED");
    return 0;
}
