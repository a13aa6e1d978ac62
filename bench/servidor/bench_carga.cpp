// Loading a store of ten million pools into memory, ready to answer, beside
// the plainest read of the same rows from SQLite: one SELECT of the same
// columns over the same rows, stepped through, each value read and nothing
// else done with it. The first round of each side starts with the file's
// pages dropped from the page cache; the rounds after it alternate the
// order of the two sides.
//
// Then the memory of a start and of a reload, as the server loads the file.
//
//   bench_carga [boloes] [rodadas] [arquivo]
//
// The store is generated once (the demo's model, at that size) and kept
// beside the executable for the next runs.
#include "server/acervo/banco.h"
#include "server/busca/busca.h"
#include "server/acervo/carregar_acervo.h"
#include "server/demo/demo.h"
#include "server/acervo/esquema.h"
#include "server/acervo/recarga.h"

#include "bench/comum/medidas.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace servidor;

namespace {

double agora()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::int64_t boloesAtuais(const std::string& caminho)
{
    try {
        Banco b(caminho, Banco::Modo::leitura);
        if (verificarEsquema(b) != versaoEsquema)
            return -1;
        Instrucao st = b.preparar(
            "SELECT count(*) FROM bolao WHERE concurso = (SELECT numero FROM concurso WHERE atual = 1)");
        return st.passo() ? st.inteiro(0) : -1;
    } catch (const ErroBanco&) {
        return -1;
    }
}

// The share of the file's pages in the page cache, after asking the kernel to drop them.
double esfriar(const std::string& caminho)
{
    const int fd = ::open(caminho.c_str(), O_RDONLY);
    if (fd < 0)
        return 1;
    struct stat s {};
    ::fstat(fd, &s);
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    const long pagina = ::sysconf(_SC_PAGESIZE);
    const std::size_t paginas = (std::size_t(s.st_size) + std::size_t(pagina) - 1) / std::size_t(pagina);
    double residente = 1;
    if (void* m = ::mmap(nullptr, std::size_t(s.st_size), PROT_READ, MAP_SHARED, fd, 0); m != MAP_FAILED) {
        std::vector<unsigned char> v(paginas);
        if (::mincore(m, std::size_t(s.st_size), v.data()) == 0)
            residente = double(std::count_if(v.begin(), v.end(), [](unsigned char c) { return c & 1; }))
                        / double(paginas);
        ::munmap(m, std::size_t(s.st_size));
    }
    ::close(fd);
    return residente;
}

// The baseline: what reading these rows costs SQLite itself.
double leituraSimples(const std::string& caminho, std::int64_t& linhas)
{
    const double inicio = agora();
    sqlite3* db = nullptr;
    sqlite3_open_v2(caminho.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, concurso, loterica, preco_cota, cotas, cotas_disponiveis, mascara FROM bolao",
                       -1, &st, nullptr);
    std::uint64_t soma = 0;
    linhas = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < 7; ++c)
            soma += c == 2 ? std::uint64_t(sqlite3_column_bytes(st, c)) + *sqlite3_column_text(st, c)
                           : std::uint64_t(sqlite3_column_int64(st, c));
        ++linhas;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    const double tempo = agora() - inicio;
    if (soma == 42)  // keeps the reads
        std::puts("");
    return tempo;
}

double carga(const std::string& caminho, std::size_t& boloes, unsigned leitores = 0)
{
    const double inicio = agora();
    double tempo = 0;
    {
        Banco b(caminho, Banco::Modo::leitura);
        const Acervo a = carregarAcervo(b, leitores);
        tempo = agora() - inicio;
        boloes = a.boloes.size();
    }  // freeing it is not part of the load
    return tempo;
}

long statusEmKb(const char* campo)
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    char linha[256];
    long kb = -1;
    while (f && std::fgets(linha, sizeof linha, f))
        if (std::strncmp(linha, campo, std::strlen(campo)) == 0)
            kb = std::atol(linha + std::strlen(campo));
    if (f)
        std::fclose(f);
    return kb;
}

// The peak resident size starts again from the current one.
void zerarPico()
{
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// What a start keeps and peaks at, and what a reload peaks at with the old set still served, as the server loads.
void medirMemoria(const std::string& caminho, std::int64_t quantos)
{
    ::malloc_trim(0);
    zerarPico();
    const double base = double(statusEmKb("VmRSS:")) * 1024;
    auto atual = carregarDoArquivo(caminho);
    const double picoInicio = double(statusEmKb("VmHWM:")) * 1024 - base;
    const double mantido = double(statusEmKb("VmRSS:")) * 1024 - base;
    zerarPico();
    auto novo = carregarDoArquivo(caminho);
    const double picoRecarga = double(statusEmKb("VmHWM:")) * 1024 - base;
    const double ambos = double(statusEmKb("VmRSS:")) * 1024 - base;
    atual = std::move(novo);
    const double mb = 1e6;
    std::printf("memory: kept %.0f MB (%.1f bytes a pool); start peaks at %.0f MB, %.2f x kept (target <= 1.5)\n",
                mantido / mb, mantido / double(quantos), picoInicio / mb, picoInicio / mantido);
    const double novoSet = ambos - mantido;
    std::printf(
        "  reload with the old set served: peak %.0f MB against kept + 1.5 x new = %.0f MB: %.2f (target <= 1)\n",
        picoRecarga / mb, (mantido + 1.5 * novoSet) / mb, picoRecarga / (mantido + 1.5 * novoSet));
}

void relatar(const char* nome, const std::vector<double>& t, double frio, double boloes)
{
    const double minimo = *std::min_element(t.begin(), t.end());
    const double mediana = bench::mediana(t);
    std::printf("  %-26s first (cold) %6.2f s  steady min %6.2f s  median %6.2f s  (%.3f us a pool)\n", nome, frio,
                minimo, mediana, mediana * 1e6 / boloes);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::int64_t quantos = argc > 1 ? std::atoll(argv[1]) : 10'000'000;
    const int rodadas = argc > 2 ? std::max(2, std::atoi(argv[2])) : 6;
    const std::string caminho = argc > 3 ? argv[3]
                                         : (std::filesystem::canonical("/proc/self/exe").parent_path()
                                            / ("acervo-" + std::to_string(quantos) + ".db"))
                                               .string();

    if (boloesAtuais(caminho) != quantos) {
        std::printf("generating %s (%lld pools; once)...\n", caminho.c_str(), static_cast<long long>(quantos));
        std::fflush(stdout);
        const double inicio = agora();
        gerarDemoEmArquivo(caminho, TamanhoDemo{300, int(quantos), 10, 1500});
        std::printf("  generated in %.0f s\n", agora() - inicio);
    }
    std::printf("%s: %.0f MB, %lld pools of the current contest\n", caminho.c_str(),
                double(std::filesystem::file_size(caminho)) / 1e6, static_cast<long long>(quantos));

    std::vector<double> nossa, simples;
    double nossaFria = 0, simplesFria = 0;
    std::int64_t linhas = 0;
    std::size_t boloes = 0;
    for (int r = 0; r < rodadas; ++r) {
        const bool primeiro = r == 0;
        const auto ladoSimples = [&] {
            const double residente = primeiro ? esfriar(caminho) : 1;
            const double t = leituraSimples(caminho, linhas);
            if (primeiro) {
                simplesFria = t;
                std::printf("  (plain read's first round: %.0f%% of the file cached before it)\n", residente * 100);
            } else {
                simples.push_back(t);
            }
        };
        const auto ladoNosso = [&] {
            const double residente = primeiro ? esfriar(caminho) : 1;
            const double t = carga(caminho, boloes);
            if (primeiro) {
                nossaFria = t;
                std::printf("  (load's first round: %.0f%% of the file cached before it)\n", residente * 100);
            } else {
                nossa.push_back(t);
            }
        };
        if (r % 2 == 0) {
            ladoSimples();
            ladoNosso();
        } else {
            ladoNosso();
            ladoSimples();
        }
    }
    if (std::int64_t(boloes) != quantos) {
        std::fprintf(stderr, "the load gave %zu pools instead of %lld\n", boloes, static_cast<long long>(quantos));
        return 1;
    }

    std::printf("%d rounds (the first cold, then %d steady, alternating); %lld rows read\n", rodadas, rodadas - 1,
                static_cast<long long>(linhas));
    relatar("carregarAcervo", nossa, nossaFria, double(quantos));
    relatar("plain SELECT, stepped", simples, simplesFria, double(quantos));
    std::printf("ratio load / plain read: cold %.2f, steady min %.2f, median %.2f\n", nossaFria / simplesFria,
                *std::min_element(nossa.begin(), nossa.end()) / *std::min_element(simples.begin(), simples.end()),
                bench::mediana(nossa) / bench::mediana(simples));
    std::printf("target: ready in <= 5 s (<= 0.5 us a pool): %s (median %.2f s)\n",
                bench::mediana(nossa) <= 5.0 && nossaFria <= 5.0 ? "met" : "MISSED", bench::mediana(nossa));

    // Where the time goes, warm, once each.
    {
        Banco b(caminho, Banco::Modo::leitura);
        const double inicio = agora();
        verificarIntegridade(b);
        std::printf("  of which, run beside the reads: PRAGMA quick_check alone %.2f s\n", agora() - inicio);
    }
    std::printf("  the same load on one connection: %.2f s\n", carga(caminho, boloes, 1));
    medirMemoria(caminho, quantos);
    return 0;
}
