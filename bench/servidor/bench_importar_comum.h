#pragma once

// What the import's benchmarks share: their clocks, the machine's load, the
// CSV of pools they write, and the plainest write of a CSV into SQLite.

#include "server/acervo/banco.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <sched.h>
#include <sys/resource.h>

namespace bench {

inline double agora()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// User and system time of the whole process, every thread.
inline double processador()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

inline std::string carga()
{
    std::ifstream f("/proc/loadavg");
    std::string um, cinco, quinze;
    f >> um >> cinco >> quinze;
    return um + " " + cinco + " " + quinze;
}

// The cores this process may run on (taskset), not all of the machine's.
inline unsigned nucleos()
{
    cpu_set_t c;
    CPU_ZERO(&c);
    return sched_getaffinity(0, sizeof c, &c) == 0 ? unsigned(CPU_COUNT(&c)) : 0;
}

struct Tempo final {
    double parede = 0;
    double cpu = 0;
};

template <class F> Tempo medir(F&& f)
{
    const double inicio = agora(), cpu = processador();
    f();
    return {agora() - inicio, processador() - cpu};
}

inline const std::string cabecalhoDosBoloes =
    "codigo_loterica;codigo_bolao;preco_cota;cotas;cotas_disponiveis;j1;j2;j3;"
    "j4;j5;j6;j7;j8;j9;j10;j11;j12;j13;j14\n";

// The shops of a store.
inline std::vector<std::string> lotericasDe(const std::string& banco)
{
    servidor::Banco b(banco, servidor::Banco::Modo::leitura);
    servidor::Instrucao st = b.preparar("SELECT codigo FROM loterica ORDER BY codigo");
    std::vector<std::string> v;
    while (st.passo())
        v.push_back(st.texto(0));
    return v;
}

// A pool of a shop, as a line of the CSV; `sorte` draws its values.
inline std::string linhaDeBolao(std::mt19937& sorte, const std::string& loterica, const std::string& codigo)
{
    static const char* colunas[] = {"1", "X", "2", "1X", "12", "X2", "1X2"};
    const unsigned cotas = 1 + sorte() % 50;
    const unsigned preco = 5 + sorte() % 95;
    const unsigned disponiveis = sorte() % (cotas + 1);
    std::string l = loterica + ";" + codigo + ";" + std::to_string(preco) + ",50;" + std::to_string(cotas) + ";"
                    + std::to_string(disponiveis);
    for (int j = 0; j < 14; ++j)
        l += std::string(";") + colunas[sorte() % 7];
    return l + "\n";
}

// Pools of every shop of the store, in random order, each with a code of
// its own ("B" and its line), written beside and then put in place.
inline void gerarCsv(const std::string& banco, const std::string& csv, std::int64_t quantos)
{
    const std::vector<std::string> lotericas = lotericasDe(banco);
    std::mt19937 sorte(7);
    std::ofstream f(csv + ".novo", std::ios::binary);
    f << cabecalhoDosBoloes;
    for (std::int64_t i = 0; i < quantos; ++i)
        f << linhaDeBolao(sorte, lotericas[sorte() % lotericas.size()], "B" + std::to_string(i));
    f.close();
    std::filesystem::rename(csv + ".novo", csv);
}

// The plainest write of a CSV: each line cut at ";" and its fields inserted
// as they are into a table with no key, no check and no index, one prepared
// statement in one transaction.
inline void escritaSimples(const std::string& banco, const std::string& csv)
{
    std::ifstream f(csv, std::ios::binary);
    std::string linha;
    std::getline(f, linha);
    const auto campos = std::size_t(std::count(linha.begin(), linha.end(), ';') + 1);
    std::string colunas, valores;
    for (std::size_t i = 1; i <= campos; ++i) {
        colunas += (i > 1 ? ", c" : "c") + std::to_string(i);
        valores += (i > 1 ? ", ?" : "?") + std::to_string(i);
    }
    servidor::Banco b(banco, servidor::Banco::Modo::escrita);
    servidor::Transacao t(b, servidor::Transacao::Tipo::escrita);
    b.executar(("CREATE TABLE simples (" + colunas + ")").c_str());
    servidor::Instrucao st = b.preparar(("INSERT INTO simples VALUES (" + valores + ")").c_str());
    while (std::getline(f, linha)) {
        std::size_t de = 0;
        for (std::size_t i = 1; i <= campos; ++i) {
            const std::size_t ate = std::min(linha.find(';', de), linha.size());
            st.ligar(int(i), std::string_view(linha).substr(std::min(de, linha.size()), ate - std::min(de, ate)));
            de = ate + 1;
        }
        st.executar();
    }
    t.confirmar();
}

}  // namespace bench
