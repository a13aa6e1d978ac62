/*
 * Runs the server's command line inside the test process and uses it to build a store with two
 * contests. montarTemporada writes the input files with arquivo, passes each command to rodar, and
 * stops at the first one that fails. The order of the commands matters, because each works on the
 * store the ones before it left.
 */
#include "tests/server/temporada_apoio.h"

#include "server/executar.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace teste {

Saida rodar(const std::vector<std::string>& argumentos)
{
    std::ostringstream saida, erros;
    const int codigo = servidor::executar(argumentos, saida, erros);
    return {codigo, saida.str(), erros.str()};
}

// The prefix sets the contests apart: "6 " gives "6 Casa 1" against "6 Fora 1".
std::string jogosCsv(const std::string& prefixo)
{
    std::string t = "ordem;time1;time2;pct1;pctx;pct2\n";
    for (int j = 1; j <= 14; ++j)
        t += std::to_string(j) + ";" + prefixo + "Casa " + std::to_string(j) + ";" + prefixo + "Fora "
             + std::to_string(j) + ";45;30;25\n";
    return t;
}

std::string arquivo(const std::string& caminho, const std::string& conteudo)
{
    // The stream is a temporary, closed at the end of this statement, so the file is finished
    // before its path is handed on.
    std::ofstream(caminho, std::ios::binary) << conteudo;
    return caminho;
}

std::string montarTemporada(const std::string& pasta)
{
    const std::string banco = pasta + "/temporada.db";
    const std::string cab = "codigo_loterica;codigo_bolao;preco_cota;cotas;cotas_disponiveis;j1;j2;j3;j4;j5;j6;j7;"
                            "j8;j9;j10;j11;j12;j13;j14\n";
    // The input files are written while this list is built, before the first command runs. Pool
    // rows name no contest, so each pool file comes after its contest is opened. With a result of
    // fourteen 1s, both pools of shop 100 get 14 right and the one of shop 200 gets none.
    const std::vector<std::vector<std::string>> passos = {
        {"concurso", "abrir", "--banco", banco, "6", arquivo(pasta + "/jogos6.csv", jogosCsv("6 "))},
        {"lotericas", "importar", "--banco", banco,
         arquivo(pasta + "/lotericas.csv", "codigo;nome;endereco;cidade;uf;telefone\n"
                                           "100;Lotérica Cem;Rua A, 1;Recife;PE;(81) 3000-0001\n"
                                           "200;Lotérica Duzentos;Rua B, 2;Natal;RN;(84) 3000-0002\n"
                                           "300;Lotérica Trezentos;Rua C, 3;Belém;PA;(91) 3000-0003\n"
                                           "400;Lotérica Quatrocentos;Rua D, 4;Manaus;AM;\n")},
        {"importar", "--banco", banco,
         arquivo(pasta + "/boloes6.csv", cab
                                             + "100;P1;10;10;0;1;1;1;1;1;1;1;1;1;1;1;1;1;1\n"
                                               "100;P2;20;10;2;1X;1;1;1;1;1;1;1;1;1;1;1;1;1\n"
                                               "200;P1;30;10;5;2;2;2;2;2;2;2;2;2;2;2;2;2;2\n")},
        {"concurso", "resultado", "--banco", banco, "6", "11111111111111"},
        {"concurso", "abrir", "--banco", banco, "7", arquivo(pasta + "/jogos7.csv", jogosCsv("7 "))},
        {"importar", "--banco", banco,
         arquivo(pasta + "/boloes7.csv", cab
                                             + "100;A1;10;10;5;1;X;2;1;1;1;1;1;1;1;1;1;1;1\n"
                                               "300;C1;15;10;5;1X2;1;1;1;1;1;1;1;1;1;1;1;1;1\n")},
    };
    for (const auto& p : passos) {
        const Saida s = rodar(p);
        // Each step has at least two words, so p[1] exists; for an import it is "--banco", and
        // s.erros tells more.
        if (s.codigo != 0)
            throw std::runtime_error("montarTemporada: " + p[0] + " " + p[1] + ": " + s.erros);
    }
    return banco;
}

}  // namespace teste
