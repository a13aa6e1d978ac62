// The operator's season commands on a store of a national week (the demo's
// shops and past contests, and a million pools in the current contest),
// each run as the operator runs it (its command line, in this process) and
// each beside its own plainest write: the rows it is given (its file, or
// the values of its command line) inserted as they are into a table with no
// key, no check and no index, or the rows it withdraws deleted from a table
// that holds only them, in one transaction on a copy of the same store.
// Each round starts from a fresh copy; the rounds alternate the sides.
//
// Every command first checks the whole store's integrity (PRAGMA
// quick_check), so that a damaged store is refused before anything is
// written: the check alone is timed too, since on a large store it is most
// of a small command's time.
//
//   bench_importar_temporada [boloes] [rodadas] [parte do nome dos casos]
//
// The store and the CSVs are made once and kept beside the executable.
#include "server/acervo/banco.h"
#include "server/acervo/esquema.h"
#include "server/acervo/importar_csv.h"
#include "server/demo/demo.h"
#include "server/executar.h"

#include "bench/comum/medidas.h"
#include "bench/servidor/bench_importar_comum.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace servidor;
using namespace bench;
namespace fs = std::filesystem;

namespace {

struct Caso final {
    std::string nome;
    std::vector<std::string> argumentos;  // "{F}" the store, "{A}" the file
    std::string arquivo;                  // its content, when it takes one
    // The plain write on the copy, untimed set-up first.
    std::function<void(const std::string& banco)> preparar;
    std::function<void(const std::string& banco)> simples;
};

std::string gravar(const fs::path& pasta, const std::string& nome, const std::string& conteudo)
{
    const std::string caminho = (pasta / nome).string();
    std::ofstream(caminho, std::ios::binary) << conteudo;
    return caminho;
}

// A bare table with just the pools the command withdraws, to delete.
void soOsDaLoterica(const std::string& banco, const std::string& loterica)
{
    Banco b(banco, Banco::Modo::escrita);
    Instrucao st = b.preparar("CREATE TABLE simples AS SELECT * FROM bolao WHERE loterica = ?1 AND concurso = "
                              "(SELECT numero FROM concurso WHERE atual = 1)");
    st.ligar(1, loterica).executar();
}

void apagarSimples(const std::string& banco)
{
    Banco b(banco, Banco::Modo::escrita);
    Transacao t(b, Transacao::Tipo::escrita);
    b.executar("DELETE FROM simples");
    t.confirmar();
}

std::int64_t contar(const std::string& banco, const std::string& sql)
{
    Banco b(banco, Banco::Modo::leitura);
    Instrucao st = b.preparar(sql.c_str());
    return st.passo() ? st.inteiro(0) : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::int64_t quantos = argc > 1 ? std::atoll(argv[1]) : 1'000'000;
    const int rodadas = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::string filtro = argc > 3 ? argv[3] : "";
    const fs::path pasta = fs::canonical("/proc/self/exe").parent_path();
    const std::string demo = (pasta / "importar-demo.db").string();
    const std::string csv = (pasta / ("importar-" + std::to_string(quantos) + ".csv")).string();
    const std::string original = (pasta / ("temporada-" + std::to_string(quantos) + ".db")).string();
    const std::string banco = (pasta / "temporada-rodada.db").string();
    if (!fs::exists(demo))
        gerarDemoEmArquivo(demo);
    if (!fs::exists(csv)) {
        std::printf("generating %s (once)...\n", csv.c_str());
        std::fflush(stdout);
        gerarCsv(demo, csv, quantos);
    }
    if (!fs::exists(original) || contar(original, "PRAGMA user_version") != versaoEsquema) {
        std::printf("importing it into %s (once)...\n", original.c_str());
        std::fflush(stdout);
        fs::copy_file(demo, original + ".novo", fs::copy_options::overwrite_existing);
        importarArquivo(original + ".novo", csv);
        fs::rename(original + ".novo", original);
    }

    // The shop with the most pools in the current contest, and another.
    const std::vector<std::string> lotericas = lotericasDe(original);
    const std::string cheia = lotericas[lotericas.size() / 2], outra = lotericas[lotericas.size() / 3];
    const std::int64_t daCheia = contar(original,
                                        "SELECT count(*) FROM bolao WHERE loterica = '" + cheia
                                            + "' AND concurso = (SELECT numero FROM concurso WHERE atual = 1)");
    const int atual = int(contar(original, "SELECT numero FROM concurso WHERE atual = 1"));

    std::mt19937 sorte(11);
    // The shop's whole list again: a tenth changed, a tenth left out, 300 new.
    std::string lista = cabecalhoDosBoloes;
    {
        Banco b(original, Banco::Modo::leitura);
        Instrucao st = b.preparar(
            "SELECT codigo_bolao, preco_cota, cotas, cotas_disponiveis, j1, j2, j3, j4, j5, j6, "
            "j7, j8, j9, j10, j11, j12, j13, j14 FROM bolao WHERE loterica = ?1 AND concurso = ?2");
        st.ligar(1, cheia).ligar(2, atual);
        for (int i = 0; st.passo(); ++i) {
            if (i % 10 == 3)
                continue;
            if (i % 10 == 7) {
                lista += linhaDeBolao(sorte, cheia, st.texto(0));
                continue;
            }
            const std::int64_t preco = st.inteiro(1);
            lista += cheia + ";" + st.texto(0) + ";" + std::to_string(preco / 100) + ","
                     + std::to_string(preco % 100 / 10) + std::to_string(preco % 10) + ";" + st.texto(2) + ";"
                     + st.texto(3);
            for (int j = 0; j < 14; ++j)
                lista += ";" + st.texto(4 + j);
            lista += "\n";
        }
    }
    for (int i = 0; i < 300; ++i)
        lista += linhaDeBolao(sorte, cheia, "N" + std::to_string(i));
    std::string novos = cabecalhoDosBoloes;
    for (int i = 0; i < 3000; ++i)
        novos += linhaDeBolao(sorte, outra, "D" + std::to_string(i));
    std::string lotericasCsv = "codigo;nome;endereco;cidade;uf;telefone\n";
    for (std::size_t i = 0; i < lotericas.size(); ++i)
        lotericasCsv += lotericas[i] + ";Lotérica " + std::to_string(i) + ";Rua " + std::to_string(i)
                        + ", 1;Recife;PE;(81) 3000-" + std::to_string(1000 + i) + "\n";
    for (int i = 0; i < 100; ++i)
        lotericasCsv += std::to_string(900000 + i) + ";Lotérica Nova " + std::to_string(i) + ";Rua N, "
                        + std::to_string(i) + ";Natal;RN;\n";
    std::string percentuais = "ordem;pct1;pctx;pct2\n";
    std::string jogos = "ordem;time1;time2;pct1;pctx;pct2\n";
    for (int j = 1; j <= 14; ++j) {
        percentuais += std::to_string(j) + ";40;30;30\n";
        jogos += std::to_string(j) + ";Casa " + std::to_string(j) + ";Fora " + std::to_string(j) + ";45;30;25\n";
    }
    const std::string resultados = "1X21X2-1X21X21";
    const auto linhasDe = [](const std::string& t) { return std::int64_t(std::count(t.begin(), t.end(), '\n')) - 1; };

    const auto plano = [&](const std::string& conteudo) {
        return [conteudo, &pasta](const std::string& b) {
            escritaSimples(b, gravar(pasta, "temporada-simples.csv", conteudo));
        };
    };
    const auto nada = [](const std::string&) {};
    const std::vector<Caso> casos = {
        {"importar: 3000 new pools of one shop", {"importar", "--banco", "{F}", "{A}"}, novos, nada, plano(novos)},
        {"importar --substituir: one shop's list (" + std::to_string(linhasDe(lista)) + " lines)",
         {"importar", "--banco", "{F}", "--substituir", "{A}"},
         lista,
         nada,
         plano(lista)},
        {"boloes retirar: one shop's " + std::to_string(daCheia) + " pools",
         {"boloes", "retirar", "--banco", "{F}", cheia},
         "",
         [&](const std::string& b) { soOsDaLoterica(b, cheia); },
         apagarSimples},
        {"lotericas remover --com-boloes",
         {"lotericas", "remover", "--banco", "{F}", cheia, "--com-boloes"},
         "",
         [&](const std::string& b) { soOsDaLoterica(b, cheia); },
         apagarSimples},
        {"lotericas importar: " + std::to_string(linhasDe(lotericasCsv)) + " shops",
         {"lotericas", "importar", "--banco", "{F}", "{A}"},
         lotericasCsv,
         nada,
         plano(lotericasCsv)},
        {"concurso percentuais: 14 matches",
         {"concurso", "percentuais", "--banco", "{F}", "{A}"},
         percentuais,
         nada,
         plano(percentuais)},
        {"concurso resultado",
         {"concurso", "resultado", "--banco", "{F}", std::to_string(atual), resultados},
         "",
         nada,
         plano("ordem;resultado\n" +
               [&] {
                   std::string t;
                   for (int j = 0; j < 14; ++j)
                       t += std::to_string(j + 1) + ";" + resultados[std::size_t(j)] + "\n";
                   return t;
               }())},
        {"concurso abrir: the next contest",
         {"concurso", "abrir", "--banco", "{F}", std::to_string(atual + 1), "{A}"},
         jogos,
         nada,
         plano(jogos)},
        {"importar --substituir: every shop's list (" + std::to_string(quantos) + " lines)",
         {"importar", "--banco", "{F}", "--substituir", "{A}"},
         "",
         nada,
         [&](const std::string& b) { escritaSimples(b, csv); }},
    };

    std::printf("%s: %lld pools in the current contest; load before: %s (%u cores)\n", original.c_str(),
                static_cast<long long>(contar(original, "SELECT count(*) FROM bolao WHERE concurso = "
                                                        "(SELECT numero FROM concurso WHERE atual = 1)")),
                carga().c_str(), nucleos());
    {
        std::vector<double> verificacao;
        for (int r = 0; r < rodadas; ++r) {
            Banco b(original, Banco::Modo::leitura);
            verificacao.push_back(medir([&] { verificarIntegridade(b); }).parede);
        }
        std::printf("  %-52s median %8.3f s\n", "PRAGMA quick_check alone", mediana(verificacao));
    }
    std::printf("  %-52s %10s %10s %7s\n", "", "command", "plain", "ratio");
    for (const Caso& c : casos) {
        if (c.nome.find(filtro) == std::string::npos)
            continue;
        const std::string arquivo = c.arquivo.empty() ? csv : gravar(pasta, "temporada-entrada.csv", c.arquivo);
        std::vector<std::string> argumentos;
        for (const std::string& a : c.argumentos)
            argumentos.push_back(a == "{F}" ? banco : a == "{A}" ? arquivo : a);
        std::vector<double> nossa, simples;
        std::string resumo;
        for (int r = 0; r < rodadas; ++r) {
            const auto lado = [&](bool nosso) {
                for (const char* resto : {"-journal", "-wal", "-shm"})
                    fs::remove(banco + resto);
                fs::copy_file(original, banco, fs::copy_options::overwrite_existing);
                if (nosso) {
                    std::ostringstream saida, erros;
                    int codigo = 0;
                    nossa.push_back(medir([&] { codigo = executar(argumentos, saida, erros); }).parede);
                    if (codigo != 0) {
                        std::fprintf(stderr, "%s: %s", c.nome.c_str(), erros.str().c_str());
                        std::exit(1);
                    }
                    resumo = saida.str();
                } else {
                    c.preparar(banco);
                    simples.push_back(medir([&] { c.simples(banco); }).parede);
                }
            };
            lado(r % 2 == 0);
            lado(r % 2 != 0);
        }
        const double n = mediana(nossa), s = mediana(simples);
        std::printf("  %-52s %8.3f s %8.3f s %7.2f   %s", c.nome.c_str(), n, s, n / s, resumo.c_str());
        std::fflush(stdout);
    }
    for (const char* resto : {"", "-journal", "-wal", "-shm"})
        fs::remove(banco + resto);
    std::printf("%d rounds each, alternating; load after: %s\n", rodadas, carga().c_str());
    return 0;
}
