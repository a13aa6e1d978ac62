// Loading pools from CSV, directly and through the command line.

#include "server/carregar_acervo.h"
#include "server/executar.h"
#include "server/importar_csv.h"
#include "tests/server/apoio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

using namespace servidor;

namespace {

const std::string cabecalho = "codigo_loterica;preco_cota;cotas;cotas_disponiveis;j1;j2;j3;j4;j5;j6;j7;j8;j9;j10;"
                              "j11;j12;j13;j14";

std::string linha(std::string_view inicio, std::string_view j1 = "1X2")
{
    return std::string(inicio) + ";" + std::string(j1) + ";X;2;12;1X;X2;1;1;1;1;1;1;1;1";
}

class Importacao : public testing::Test {
protected:
    void SetUp() override { b.loterica("210034", "Lotérica Central"); }
    teste::BancoDeTeste b;
};

TEST_F(Importacao, LinhasBoasEntramEAsRuinsSaoApontadas)
{
    std::istringstream csv("\xEF\xBB\xBF" + cabecalho + "\r\n"
                           + linha("210034;12,50;20;7") + "\r\n"            // 2
                           + linha("210034;9.5;10;0", "x2") + "\n"          // 3
                           + "\n"                                           // 4: blank, skipped
                           + linha("999999;10;10;1") + "\n"                 // 5
                           + linha("210034;10;10;11") + "\n"                // 6
                           + linha("210034;10;10;1", "3") + "\n"            // 7
                           + linha("210034;10,999;10;1") + "\n"             // 8
                           + "210034;10;10;1;1;1\n"                         // 9
                           + linha("210034;-1;10;1") + "\n"                 // 10
                           + linha("210034;7;0;0") + "\n"                   // 11
                           + linha(" 210034 ; 8 ; 3 ; 3 ", " 1 ") + "\n");  // 12
    const RelatorioImportacao r = importarCsv(b.banco(), csv, "boloes.csv");
    EXPECT_EQ(r.importados, 3);
    std::vector<std::int64_t> linhas;
    for (const Rejeicao& rej : r.rejeitadas) {
        linhas.push_back(rej.linha);
        EXPECT_FALSE(rej.motivo.empty());
    }
    EXPECT_EQ(linhas, (std::vector<std::int64_t>{5, 6, 7, 8, 9, 10, 11}));
    EXPECT_NE(r.rejeitadas[2].motivo.find("j1"), std::string::npos) << r.rejeitadas[2].motivo;

    const Acervo a = b.acervo();
    ASSERT_EQ(a.boloes.size(), 3u);
    EXPECT_EQ(a.boloes[0].precoCota, 1250);
    EXPECT_EQ(a.boloes[0].cotasDisponiveis, 7);
    EXPECT_EQ(a.boloes[1].precoCota, 950);
    EXPECT_EQ(colunasDoJogo(a.mascaras[0], 0), todasColunas);
    EXPECT_EQ(colunasDoJogo(a.mascaras[1], 0), colunaX | coluna2);
    EXPECT_EQ(colunasDoJogo(a.mascaras[0], 3), coluna1 | coluna2);
    EXPECT_EQ(a.boloes[2].precoCota, 800);
}

TEST_F(Importacao, CabecalhoErradoNaoImportaNada)
{
    for (const std::string& texto : {std::string(), "codigo;preco\n" + linha("210034;10;10;1"),
                                     linha("210034;10;10;1") + "\n" + linha("210034;10;10;1")}) {
        std::istringstream csv(texto);
        EXPECT_THROW(importarCsv(b.banco(), csv, "boloes.csv"), ErroBanco);
    }
    EXPECT_TRUE(b.acervo().boloes.empty());
}

TEST(Preco, FormasAceitas)
{
    const std::pair<std::string_view, std::optional<std::int64_t>> casos[] = {
        {"12,50", 1250}, {"12.50", 1250}, {"12", 1200}, {"0,5", 50}, {"3,05", 305},
        {"12,", std::nullopt}, {",5", std::nullopt}, {"1,234", std::nullopt}, {"1.234,50", std::nullopt},
        {"", std::nullopt}, {"abc", std::nullopt}, {"-3", std::nullopt}, {"+3", std::nullopt},
        {"1e3", std::nullopt}, {"9999999999", std::nullopt},
    };
    for (const auto& [texto, centavos] : casos)
        EXPECT_EQ(lerPreco(texto), centavos) << texto;
}

TEST(ImportacaoPelaLinhaDeComando, RelataALinhaEASaida)
{
    const auto pasta = std::filesystem::temp_directory_path() / ("quinvara-importar-" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    const std::string banco = (pasta / "demo.db").string();
    const std::string arquivo = (pasta / "boloes.csv").string();
    std::ostringstream saida, erros;
    const std::vector<std::string> gerar{"gerar-demo", "--banco", banco};
    ASSERT_EQ(executar(gerar, saida, erros), 0) << erros.str();
    {
        Banco b(banco, Banco::Modo::leitura);
        Instrucao st = b.preparar("SELECT codigo FROM loterica ORDER BY codigo LIMIT 1");
        ASSERT_TRUE(st.passo());
        std::ofstream(arquivo) << cabecalho << "\n" << linha(st.texto(0) + ";10;10;1") << "\n"
                               << linha(st.texto(0) + ";10;10;1", "Y") << "\n";
    }
    const std::vector<std::string> importar{"importar", "--banco", banco, arquivo};
    EXPECT_EQ(executar(importar, saida, erros), 1);
    EXPECT_NE(erros.str().find(arquivo + ":3: j1"), std::string::npos) << erros.str();
    EXPECT_NE(saida.str().find("1 bolão importado, 1 linha rejeitada"), std::string::npos) << saida.str();
    const std::vector<std::string> exemplo{"importar", "--banco", banco, QUINVARA_FONTES "/data/boloes-exemplo.csv"};
    EXPECT_EQ(executar(exemplo, saida, erros), 0) << erros.str();

    Banco b(banco, Banco::Modo::leitura);
    Instrucao conta = b.preparar("SELECT count(*) FROM bolao b JOIN concurso c ON c.numero = b.concurso "
                                 "WHERE c.atual = 1");
    ASSERT_TRUE(conta.passo());
    EXPECT_EQ(conta.inteiro(0), 20003);
    std::filesystem::remove_all(pasta);
}

}  // namespace
