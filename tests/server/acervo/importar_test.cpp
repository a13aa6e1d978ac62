// Loading pools from CSV, directly and through the command line.

#include "server/acervo/carregar_acervo.h"
#include "server/acervo/esquema.h"
#include "server/executar.h"
#include "server/acervo/importar_csv.h"
#include "tests/server/acervo/importacao_apoio.h"
#include "tests/server/apoio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>

#include <unistd.h>

using namespace servidor;

namespace {

const std::string cabecalho = "codigo_loterica;preco_cota;cotas;cotas_disponiveis;j1;j2;j3;j4;j5;j6;j7;j8;j9;j10;"
                              "j11;j12;j13;j14";
const std::string cabecalhoComCodigo = "codigo_loterica;codigo_bolao;preco_cota;cotas;cotas_disponiveis;j1;j2;j3;j4;"
                                       "j5;j6;j7;j8;j9;j10;j11;j12;j13;j14";

std::string linha(std::string_view inicio, std::string_view j1 = "1X2")
{
    return std::string(inicio) + ";" + std::string(j1) + ";X;2;12;1X;X2;1;1;1;1;1;1;1;1";
}

// What a pool holds that an import can change, with its id.
using Registro =
    std::tuple<std::int64_t, std::string, std::string, std::int64_t, std::int64_t, std::int64_t, std::int64_t>;

std::vector<Registro> registros(Banco& b)
{
    Instrucao st = b.preparar("SELECT id, loterica, coalesce(codigo_bolao, '-'), preco_cota, cotas, "
                              "cotas_disponiveis, mascara FROM bolao ORDER BY id");
    std::vector<Registro> v;
    while (st.passo())
        v.emplace_back(st.inteiro(0), st.texto(1), st.texto(2), st.inteiro(3), st.inteiro(4), st.inteiro(5),
                       st.inteiro(6));
    return v;
}

class Importacao : public ImportacaoComDuasLotericas {};

TEST_F(Importacao, LinhasBoasEntramEAsRuinsSaoApontadas)
{
    const RelatorioImportacao r = importar("\xEF\xBB\xBF" + cabecalho + "\r\n" + linha("210034;12,50;20;7")
                                           + "\r\n"                                 // 2
                                           + linha("210034;9.5;10;0", "x2") + "\n"  // 3
                                           + "\n"                                   // 4: blank, skipped
                                           + linha("999999;10;10;1") + "\n"         // 5
                                           + linha("210034;10;10;11") + "\n"        // 6
                                           + linha("210034;10;10;1", "3") + "\n"    // 7
                                           + linha("210034;10,999;10;1") + "\n"     // 8
                                           + "210034;10;10;1;1;1\n"                 // 9
                                           + linha("210034;-1;10;1") + "\n"         // 10
                                           + linha("210034;7;0;0") + "\n"           // 11
                                           + linha(" 210034 ; 8 ; 3 ; 3 ", " 1 ")
                                           + "\n"  // 12
                                           // A price above zero, up to R$ 100.000,00.
                                           + linha("210034;0,00;10;1") + "\n"         // 13
                                           + linha("210034;0;10;1") + "\n"            // 14
                                           + linha("210034;0,01;10;1") + "\n"         // 15
                                           + linha("210034;100000;10;1") + "\n"       // 16
                                           + linha("210034;100000,01;10;1") + "\n");  // 17
    EXPECT_EQ(r.importados, 5);
    std::vector<std::int64_t> linhas;
    for (const Rejeicao& rej : r.rejeitadas) {
        linhas.push_back(rej.linha);
        EXPECT_FALSE(rej.motivo.empty());
    }
    EXPECT_EQ(linhas, (std::vector<std::int64_t>{5, 6, 7, 8, 9, 10, 11, 13, 14, 17}));
    EXPECT_NE(r.rejeitadas[2].motivo.find("j1"), std::string::npos) << r.rejeitadas[2].motivo;
    for (std::size_t i = 7; i < r.rejeitadas.size(); ++i)
        EXPECT_TRUE(r.rejeitadas[i].motivo.starts_with("preco_cota inválido")) << r.rejeitadas[i].motivo;

    const Acervo a = b.acervo();
    ASSERT_EQ(a.boloes.size(), 5u);
    EXPECT_EQ(a.boloes[0].precoCota, 1250);
    EXPECT_EQ(a.boloes[0].cotasDisponiveis, 7);
    EXPECT_EQ(a.boloes[1].precoCota, 950);
    EXPECT_EQ(colunasDoJogo(a.mascaras[0], 0), todasColunas);
    EXPECT_EQ(colunasDoJogo(a.mascaras[1], 0), colunaX | coluna2);
    EXPECT_EQ(colunasDoJogo(a.mascaras[0], 3), coluna1 | coluna2);
    EXPECT_EQ(a.boloes[2].precoCota, 800);
    EXPECT_EQ(a.boloes[3].precoCota, 1);
    EXPECT_EQ(a.boloes[4].precoCota, 100'000'00);
}

// Each names the file and line 1, and nothing is imported.
TEST_F(Importacao, CabecalhoErradoNaoImportaNada)
{
    const struct {
        std::string texto;
        std::string motivo;
    } casos[] = {
        {"", "boloes.csv:1: arquivo vazio: falta o cabeçalho"},
        {"codigo;preco\n" + linha("210034;10;10;1"), "boloes.csv:1: coluna desconhecida no cabeçalho: \"codigo\""},
        {linha("210034;10;10;1") + "\n" + linha("210034;10;10;1"),
         "boloes.csv:1: coluna desconhecida no cabeçalho: \"210034\""},
        {cabecalho.substr(0, cabecalho.rfind(';')) + "\n", "boloes.csv:1: falta a coluna j14 no cabeçalho"},
        {cabecalho + ";cotas\n", "boloes.csv:1: coluna repetida no cabeçalho: \"cotas\""},
        {cabecalhoComCodigo + ";codigo_bolao\n", "boloes.csv:1: coluna repetida no cabeçalho: \"codigo_bolao\""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        try {
            importar(c.texto);
            ADD_FAILURE() << "imported";
        } catch (const ErroBanco& e) {
            EXPECT_EQ(std::string(e.what()), c.motivo + "; nada foi importado");
        }
    }
    EXPECT_TRUE(b.acervo().boloes.empty());
}

TEST_F(Importacao, ColunasEmQualquerOrdem)
{
    std::string cab = "j14;j13;j12;j11;j10;j9;j8;j7;j6;j5;j4;j3;j2;j1;cotas_disponiveis;cotas;codigo_bolao;preco_cota;"
                      "codigo_loterica";
    const RelatorioImportacao r = importar(cab + "\n2;1;1;1;1;1;1;1;1;1;1;1;X;1X2;4;10;A-1;7,50;210071\n");
    EXPECT_EQ(r.importados, 1);
    EXPECT_TRUE(r.rejeitadas.empty());
    const Acervo a = b.acervo();
    ASSERT_EQ(a.boloes.size(), 1u);
    EXPECT_EQ(a.lotericas[a.boloes[0].loterica].codigo, "210071");
    EXPECT_EQ(a.boloes[0].precoCota, 750);
    EXPECT_EQ(a.boloes[0].cotas, 10);
    EXPECT_EQ(a.boloes[0].cotasDisponiveis, 4);
    EXPECT_EQ(colunasDoJogo(a.mascaras[0], 0), todasColunas);
    EXPECT_EQ(colunasDoJogo(a.mascaras[0], 1), colunaX);
    EXPECT_EQ(colunasDoJogo(a.mascaras[0], 13), coluna2);
    EXPECT_EQ(std::get<2>(registros(b.banco())[0]), "A-1");
}

// The shop's code and codigo_bolao name a pool: the same file again changes
// nothing, a changed line replaces its pool in place, a new code adds one.
TEST_F(Importacao, MesmoArquivoDuasVezesNaoMudaNada)
{
    const std::string arquivo = cabecalhoComCodigo + "\n" + linha("210034;B1;12,50;20;7") + "\n"
                                + linha("210034;B2;10;10;10") + "\n" + linha("210071;B1;30;5;5") + "\n";
    const RelatorioImportacao primeira = importar(arquivo);
    EXPECT_EQ(primeira.importados, 3);
    EXPECT_EQ(resumoDaImportacao(primeira), "3 bolões importados, 0 linhas rejeitadas");
    const auto antes = registros(b.banco());
    ASSERT_EQ(antes.size(), 3u);

    const RelatorioImportacao segunda = importar(arquivo);
    EXPECT_EQ(segunda.importados, 0);
    EXPECT_EQ(segunda.inalterados, 3);
    EXPECT_EQ(resumoDaImportacao(segunda), "0 bolões importados, 3 já estavam no banco, 0 linhas rejeitadas");
    EXPECT_EQ(registros(b.banco()), antes);

    // B1 sells a share, B2 changes a match and nothing else, B3 is new; 210071's B1 is not in the file.
    const RelatorioImportacao terceira = importar(cabecalhoComCodigo + "\n" + linha("210034;B1;12,50;20;6") + "\n"
                                                  + linha("210034;B2;10;10;10", "2") + "\n"
                                                  + linha("210034;B3;10;10;10") + "\n");
    EXPECT_EQ(resumoDaImportacao(terceira), "3 bolões importados (2 substituídos), 0 linhas rejeitadas");
    const auto depois = registros(b.banco());
    ASSERT_EQ(depois.size(), 4u);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(std::get<0>(depois[std::size_t(i)]), std::get<0>(antes[std::size_t(i)]))
            << "the pool keeps its id, and so its number";
    EXPECT_EQ(std::get<5>(depois[0]), 6);
    EXPECT_EQ(std::get<6>(depois[0]), std::get<6>(antes[0]));
    EXPECT_EQ(std::get<5>(depois[1]), 10);
    EXPECT_EQ(Mascara(std::get<6>(depois[1])) & noJogo(todasColunas, 0), noJogo(coluna2, 0));
    EXPECT_EQ(depois[2], antes[2]);
    EXPECT_EQ(std::get<2>(depois[3]), "B3");

    const Acervo a = b.acervo();
    ASSERT_EQ(a.boloes.size(), 4u);
    EXPECT_EQ(a.boloes[0].cotasDisponiveis, 6);
    EXPECT_EQ(colunasDoJogo(a.mascaras[1], 0), coluna2);
}

// Without the column every line is a new pool, as before the column existed.
TEST_F(Importacao, SemCodigoCadaLinhaEUmBolaoNovo)
{
    const std::string arquivo = cabecalho + "\n" + linha("210034;12,50;20;7") + "\n";
    importar(arquivo);
    const RelatorioImportacao r = importar(arquivo);
    EXPECT_EQ(r.importados, 1);
    EXPECT_EQ(r.inalterados, 0);
    const auto v = registros(b.banco());
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(std::get<2>(v[0]), "-");
    EXPECT_EQ(std::get<2>(v[1]), "-");
}

// One file naming a pool twice is a mistake in it: the second line is
// refused, whether it differs or not, and the first stands.
TEST_F(Importacao, BolaoRepetidoNoArquivoERecusado)
{
    for (const bool jaNoBanco : {false, true}) {
        SCOPED_TRACE(jaNoBanco);
        teste::BancoDeTeste limpo;
        limpo.loterica("210034", "Lotérica Central");
        if (jaNoBanco) {
            std::istringstream antes(cabecalhoComCodigo + "\n" + linha("210034;B1;5;5;5") + "\n");
            importarCsv(limpo.banco(), antes, "antes.csv");
        }
        std::istringstream csv(cabecalhoComCodigo + "\n" + linha("210034;B1;12,50;20;7") + "\n"
                               + linha("210034;B2;10;10;1") + "\n" + linha("210034;B1;99;20;7") + "\n"
                               + linha("210034;B1;12,50;20;7") + "\n");
        const RelatorioImportacao r = importarCsv(limpo.banco(), csv, "boloes.csv");
        ASSERT_EQ(r.rejeitadas.size(), 2u);
        EXPECT_EQ(r.rejeitadas[0].linha, 4);
        EXPECT_EQ(r.rejeitadas[0].motivo, "o bolão \"B1\" da lotérica \"210034\" já veio na linha 2");
        EXPECT_EQ(r.rejeitadas[1].linha, 5);
        const auto v = registros(limpo.banco());
        ASSERT_EQ(v.size(), 2u);
        EXPECT_EQ(std::get<3>(v[0]), 1250);
    }
}

TEST_F(Importacao, CodigoDoBolaoInvalido)
{
    const std::pair<std::string, std::string> casos[] = {
        {"", "codigo_bolao vazio"},
        {"   ", "codigo_bolao vazio"},
        {std::string(65, 'B'), "codigo_bolao com mais de 64 bytes: \"" + std::string(40, 'B') + "...\""},
        {"B\x01"
         "1",
         "codigo_bolao com caracteres de controle ou que não são UTF-8: \"B?1\""},
        {"B\x7f", "codigo_bolao com caracteres de controle ou que não são UTF-8: \"B?\""},
        {"B\xc2\x85", "codigo_bolao com caracteres de controle ou que não são UTF-8: \"B\xc2\x85\""},
        {"B\xff", "codigo_bolao com caracteres de controle ou que não são UTF-8: \"B\xff\""},
        {"B\xc3", "codigo_bolao com caracteres de controle ou que não são UTF-8: \"B\xc3\""},
        {"B\xed\xa0\x80", "codigo_bolao com caracteres de controle ou que não são UTF-8: \"B\xed\xa0\x80\""},
        {"B\xc0\xaf", "codigo_bolao com caracteres de controle ou que não são UTF-8: \"B\xc0\xaf\""},
    };
    std::string texto = cabecalhoComCodigo + "\n";
    for (const auto& [codigo, motivo] : casos)
        texto += linha("210034;" + codigo + ";10;10;1") + "\n";
    texto += linha("210034;Bolão nº 7 – já;10;10;1") + "\n";
    const RelatorioImportacao r = importar(texto);
    ASSERT_EQ(r.rejeitadas.size(), std::size(casos));
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        EXPECT_EQ(r.rejeitadas[i].linha, std::int64_t(i) + 2);
        EXPECT_EQ(r.rejeitadas[i].motivo, casos[i].second) << i;
    }
    EXPECT_EQ(r.importados, 1);
    EXPECT_EQ(std::get<2>(registros(b.banco())[0]), "Bolão nº 7 – já");
}

// A read error midway would otherwise pass for the end of the file and
// import half of it.
TEST_F(Importacao, ErroDeLeituraNoMeioNaoImportaNada)
{
    std::string texto = cabecalho + "\n";
    for (int i = 0; i < 20; ++i)
        texto += linha("210034;10;10;1") + "\n";
    const std::size_t ate = texto.size() / 2;
    const auto linhaDoErro = 1 + std::count(texto.begin(), texto.begin() + std::ptrdiff_t(ate), '\n');
    LeituraQueFalha falha(texto, ate, 16);
    std::istream csv(&falha);
    try {
        importarCsv(b.banco(), csv, "boloes.csv");
        ADD_FAILURE() << "imported";
    } catch (const ErroBanco& e) {
        EXPECT_EQ(std::string(e.what()),
                  "boloes.csv:" + std::to_string(linhaDoErro) + ": erro de leitura do arquivo; nada foi importado");
    }
    EXPECT_TRUE(registros(b.banco()).empty());
}

TEST(Preco, FormasAceitas)
{
    const std::pair<std::string_view, std::optional<std::int64_t>> casos[] = {
        {"12,50", 1250},      {"12.50", 1250},         {"12", 1200},
        {"0,5", 50},          {"3,05", 305},           {"12,", std::nullopt},
        {",5", std::nullopt}, {"1,234", std::nullopt}, {"1.234,50", std::nullopt},
        {"", std::nullopt},   {"abc", std::nullopt},   {"-3", std::nullopt},
        {"+3", std::nullopt}, {"1e3", std::nullopt},   {"9999999999", std::nullopt},
    };
    for (const auto& [texto, centavos] : casos)
        EXPECT_EQ(lerPreco(texto), centavos) << texto;
}

class PastaDeTeste {
public:
    explicit PastaDeTeste(const std::string& nome)
        : caminho_(std::filesystem::temp_directory_path() / (nome + "-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(caminho_);
        std::filesystem::create_directories(caminho_);
    }
    ~PastaDeTeste() { std::filesystem::remove_all(caminho_); }
    std::string operator/(const std::string& nome) const { return (caminho_ / nome).string(); }

private:
    std::filesystem::path caminho_;
};

TEST(ImportacaoPelaLinhaDeComando, RelataALinhaEASaida)
{
    const PastaDeTeste pasta("quinvara-importar");
    const std::string banco = pasta / "demo.db";
    const std::string arquivo = pasta / "boloes.csv";
    std::ostringstream saida, erros;
    const std::vector<std::string> gerar{"gerar-demo", "--banco", banco};
    ASSERT_EQ(executar(gerar, saida, erros), 0) << erros.str();
    {
        Banco b(banco, Banco::Modo::leitura);
        Instrucao st = b.preparar("SELECT codigo FROM loterica ORDER BY codigo LIMIT 1");
        ASSERT_TRUE(st.passo());
        std::ofstream(arquivo) << cabecalho << "\n"
                               << linha(st.texto(0) + ";10;10;1") << "\n"
                               << linha(st.texto(0) + ";10;10;1", "Y") << "\n";
    }
    const std::vector<std::string> importar{"importar", "--banco", banco, arquivo};
    EXPECT_EQ(executar(importar, saida, erros), 1);
    EXPECT_NE(erros.str().find(arquivo + ":3: j1"), std::string::npos) << erros.str();
    EXPECT_NE(saida.str().find("1 bolão importado, 1 linha rejeitada"), std::string::npos) << saida.str();

    // The sample names its pools: a second import finds them in place.
    const std::vector<std::string> exemplo{"importar", "--banco", banco, QUINVARA_FONTES "/data/boloes-exemplo.csv"};
    saida.str("");
    EXPECT_EQ(executar(exemplo, saida, erros), 0) << erros.str();
    EXPECT_EQ(saida.str(), "2 bolões importados, 0 linhas rejeitadas\n");
    saida.str("");
    EXPECT_EQ(executar(exemplo, saida, erros), 0) << erros.str();
    EXPECT_EQ(saida.str(), "0 bolões importados, 2 já estavam no banco, 0 linhas rejeitadas\n");

    Banco b(banco, Banco::Modo::leitura);
    Instrucao conta = b.preparar("SELECT count(*) FROM bolao b JOIN concurso c ON c.numero = b.concurso "
                                 "WHERE c.atual = 1");
    ASSERT_TRUE(conta.passo());
    EXPECT_EQ(conta.inteiro(0), 20003);
}

// What cannot be read imports nothing, and the message says which file and why.
TEST(ImportacaoPelaLinhaDeComando, ArquivosQueNaoSeLeem)
{
    const PastaDeTeste pasta("quinvara-importar-arquivos");
    const std::string banco = pasta / "demo.db";
    {
        Banco b(banco, Banco::Modo::criar);
        criarEsquema(b);
    }
    const std::string csv = pasta / "boloes.csv";
    std::ofstream(csv) << cabecalho << "\n";
    std::filesystem::create_directory(pasta / "pasta.csv");
    const std::pair<std::vector<std::string>, std::string> casos[] = {
        {{"importar", "--banco", banco, pasta / "falta.csv"},
         "erro: não foi possível ler " + (pasta / "falta.csv") + ": No such file or directory\n"},
        {{"importar", "--banco", banco, pasta / "pasta.csv"},
         "erro: não foi possível ler " + (pasta / "pasta.csv") + ": é uma pasta\n"},
        {{"importar", "--banco", pasta / "falta.db", csv},
         "erro: o arquivo " + (pasta / "falta.db") + " não existe (crie-o com gerar-demo)\n"},
        {{"importar", "--banco", banco, csv},
         "erro: " + csv + ": nada foi importado: " + banco + " não tem concurso atual\n"},
    };
    for (const auto& [argumentos, esperado] : casos) {
        std::ostringstream saida, erros;
        EXPECT_EQ(executar(argumentos, saida, erros), 1);
        EXPECT_EQ(erros.str(), esperado);
        EXPECT_EQ(saida.str(), "");
    }
    EXPECT_FALSE(std::filesystem::exists(pasta / "falta.db"));
}

}  // namespace
