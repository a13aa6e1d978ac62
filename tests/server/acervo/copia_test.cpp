// Copies of a store taken while a stream of commits goes on: every one
// opens, passes the integrity check and holds one committed state whole.

#include "server/acervo/banco.h"
#include "server/acervo/boloes_da_loterica.h"
#include "server/acervo/copia.h"
#include "server/acervo/esquema.h"
#include "tests/server/apoio_banco.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace {

using namespace servidor;

constexpr int lojas = 5;

// The count runs from 10 to 49 and starts over: commit 39 has 49 pools a shop, commit 40 has 10.
// Writer and checker both take it from here, so the commit number read in a copy tells how many
// pools must be there.
int boloesNaVez(int vez)
{
    return 10 + vez % 40;
}

// Commit `vez`: each of the first shops' lists becomes pools coded "vez-i".
std::string listaDaVez(const std::vector<std::string>& codigos, int vez)
{
    std::string t = "codigo_loterica;codigo_bolao;preco_cota;cotas;cotas_disponiveis;j1;j2;j3;j4;j5;j6;j7;j8;j9;j10;"
                    "j11;j12;j13;j14\n";
    for (const std::string& c : codigos)
        for (int i = 0; i < boloesNaVez(vez); ++i)
            t += c + ";" + std::to_string(vez) + "-" + std::to_string(i) + ";" + std::to_string(5 + vez % 7) + ";20;"
                 + std::to_string(i % 20) + ";1X2;X;2;12;1X;X2;1;1;1;1;1;1;1;" + "12X"[(vez + i) % 3] + "\n";
    return t;
}

// The commit a copy holds, or why it holds none.
std::string vezDaCopia(const std::string& copia, const std::vector<std::string>& codigos, int& vez)
{
    Banco b(copia, Banco::Modo::leitura);
    Instrucao check = b.preparar("PRAGMA integrity_check");
    if (!check.passo() || check.texto(0) != "ok")
        return "integrity_check: " + check.texto(0);
    std::map<std::string, std::map<int, int>> porLoja;  // shop: commit: pools
    Instrucao st = b.preparar("SELECT loterica, codigo_bolao FROM bolao WHERE concurso = "
                              "(SELECT numero FROM concurso WHERE atual = 1)");
    // stoi stops at the dash, so a pool coded "12-3" counts for commit 12.
    while (st.passo())
        ++porLoja[st.texto(0)][std::stoi(st.texto(1))];
    std::set<int> vezes;
    for (const std::string& c : codigos) {
        // Must come before begin() is read below: a shop with no pools gets an empty map here and
        // is reported with 0 commits.
        if (porLoja[c].size() != 1)
            return "a lotérica " + c + " com bolões de " + std::to_string(porLoja[c].size()) + " gravações";
        const auto [v, n] = *porLoja[c].begin();
        if (n != boloesNaVez(v))
            return "a lotérica " + c + " com " + std::to_string(n) + " bolões da gravação " + std::to_string(v);
        vezes.insert(v);
    }
    if (vezes.size() != 1)
        return "lotéricas de gravações diferentes";
    vez = *vezes.begin();
    return {};
}

void copiarDuranteGravacoes(const char* modo)
{
    // The mode is part of the folder's name, so the two suites share no files when they run at
    // once.
    const teste::PastaDeTeste pasta(std::string("copia-") + modo);
    const std::string banco = pasta / "servido.db";
    teste::gerarBanco(banco, {lojas * 4, 20000, 2, 500});
    std::vector<std::string> codigos;
    {
        Banco b(banco, Banco::Modo::escrita);
        b.executar((std::string("PRAGMA journal_mode = ") + modo).c_str());
        Instrucao st = b.preparar("SELECT codigo FROM loterica ORDER BY codigo LIMIT ?1");
        st.ligar(1, lojas);
        while (st.passo())
            codigos.push_back(st.texto(0));
        std::istringstream primeira(listaDaVez(codigos, 0));
        // Commit 0 is in place before the writer starts, which matches the counter's initial 0 and
        // gives the first copy a list to check.
        ASSERT_TRUE(substituirBoloes(b, primeira).rejeitadas.empty());
    }

    std::atomic<int> confirmadas = 0;
    std::atomic<bool> parar = false;
    std::string erroDoEscritor;
    std::thread escritor([&] {
        try {
            Banco b(banco, Banco::Modo::escrita);
            for (int vez = 1; !parar; ++vez) {
                std::istringstream csv(listaDaVez(codigos, vez));
                if (!substituirBoloes(b, csv).rejeitadas.empty())
                    throw std::runtime_error("lista recusada");
                // Stored only once the replacement has returned, so the store may be one commit
                // ahead of this number but not behind it.
                confirmadas = vez;
            }
        } catch (const std::exception& e) {
            erroDoEscritor = e.what();
        }
    });
    // Stopped and joined on every way out, a failed assertion's too.
    const auto parada = [&](std::thread* t) {
        parar = true;
        t->join();
    };
    // The deleter joins and frees nothing, as the thread is a local. Declared after all that the
    // writer uses, the guard goes first, before a std::thread still joinable could be destroyed
    // and end the process.
    std::unique_ptr<std::thread, decltype(parada)> guarda(&escritor, parada);
    std::set<int> vistas;
    for (int i = 0; i < 40 && erroDoEscritor.empty(); ++i) {
        SCOPED_TRACE("cópia " + std::to_string(i));
        const int antes = confirmadas;
        const std::string copia = pasta / "copia.db";
        ASSERT_EQ(copiarBanco(banco, copia), copia);
        const int depois = confirmadas;
        int vez = -1;
        const std::string motivo = vezDaCopia(copia, codigos, vez);
        ASSERT_EQ(motivo, "");
        // What was committed when the copy began, or later; never past what is committed now.
        EXPECT_GE(vez, antes);
        // The writer may have committed 8 and not yet stored it when `depois` reads 7, so a copy
        // holding 8 is right. It cannot hold 9, because 8 is stored before commit 9 begins.
        EXPECT_LE(vez, depois + 1);
        vistas.insert(vez);
    }
    // Joins now, so the count printed below is final; the emptied guard does not join again on
    // return.
    guarda.reset();
    EXPECT_EQ(erroDoEscritor, "");
    std::printf("%s: 40 cópias durante %d gravações, %zu estados diferentes vistos\n", modo, confirmadas.load(),
                vistas.size());
    // A writer stuck after commit 0 would pass the bounds above, with every copy holding 0.
    EXPECT_GT(vistas.size(), 1u) << "the writes did not run beside the copies";
}

// Two suites, so that ctest runs them side by side.
TEST(CopiaDuranteGravacoes, CadaCopiaUmEstadoInteiro)
{
    copiarDuranteGravacoes("delete");
}

TEST(CopiaDuranteGravacoesWal, CadaCopiaUmEstadoInteiro)
{
    // In this mode commits can sit in the -wal file and not yet in the main one, so copying the
    // main file alone could miss them.
    copiarDuranteGravacoes("wal");
}

}  // namespace
