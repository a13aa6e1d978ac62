#pragma once

// Stores in files for the tests of loading and importing: made, damaged,
// taken back to the first schema, compared.

#include "server/busca/acervo.h"
#include "server/acervo/banco.h"
#include "server/demo/demo.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace teste {

// A fresh folder under the temporary one, removed with everything in it.
class PastaDeTeste final {
public:
    explicit PastaDeTeste(const std::string& nome);
    ~PastaDeTeste();
    PastaDeTeste(const PastaDeTeste&) = delete;
    PastaDeTeste& operator=(const PastaDeTeste&) = delete;

    std::string operator/(const std::string& nome) const { return (caminho_ / nome).string(); }
    const std::filesystem::path& caminho() const { return caminho_; }

private:
    std::filesystem::path caminho_;
};

std::string lerArquivo(const std::string& caminho);
void gravarArquivo(const std::string& caminho, const std::string& conteudo);

// The demo data at a size fit for a test, in a file.
inline constexpr servidor::TamanhoDemo demoDeTeste{20, 3000, 2, 200};
void gerarBanco(const std::string& caminho, const servidor::TamanhoDemo& tamanho = demoDeTeste);

// The store as the first version of the program made it: the pools' table
// without mask or code, its texts checked one by one, user_version 1.
void voltarParaVersao1(const std::string& caminho);
// The store as version 3 made it: the mask computed by SQLite.
void voltarParaVersao3(const std::string& caminho);
// The store as version 4 made it: the same, with the publishing keys.
void voltarParaVersao4(const std::string& caminho);
// The store as version 2 made it: the same, and no removed shops.
void voltarParaVersao2(const std::string& caminho);

// A CSV with `quantos` pools of the demo's first shop, codes from `primeiro` on.
std::string csvDeBoloes(const std::string& banco, int quantos, int primeiro = 1);

std::int64_t contarBoloes(const std::string& caminho);
std::int64_t versaoDoBanco(const std::string& caminho);

// A page of the table or index `nome` (a leaf when there is one), from dbstat.
std::int64_t paginaDe(const std::string& caminho, const std::string& nome);
// Writes `bytes` over page `pagina` (counted from 1) from `desvio` on.
void escreverNaPagina(const std::string& caminho, std::int64_t pagina, std::size_t desvio, const std::string& bytes);

// Everything that the answers read, as text, so that two loads can be compared
// and a difference shows where it is.
std::vector<std::string> resumo(const servidor::Acervo& a);

}  // namespace teste
