#pragma once

// A small season's store, made by the operator's commands through the
// command line, for the tests of those commands.

#include <string>
#include <vector>

namespace teste {

struct Saida final {
    int codigo = 0;
    std::string saida;
    std::string erros;
};

// The command line in this process, its output caught.
Saida rodar(const std::vector<std::string>& argumentos);

// A contest's 14 matches, "Casa N" against "Fora N", with shares 45, 30, 25.
std::string jogosCsv(const std::string& prefixo = "");

// Writes `conteudo` to `caminho` and returns the path.
std::string arquivo(const std::string& caminho, const std::string& conteudo);

// In `pasta`: contest 6 played with two pools of shop 100 and one of 200,
// contest 7 current with a pool of 100 (code A1) and one of 300 (code C1);
// shops 100, 200, 300 and 400 (the last without pools). Returns the store.
std::string montarTemporada(const std::string& pasta);

}  // namespace teste
