// Stores of the earlier versions of the schema: served as they are, and
// upgraded in place by the first write, with every pool kept as it was
// (its number, its values, its mask) and every answer the same, byte for
// byte, before and after.

#include "server/acervo/banco.h"
#include "server/acervo/esquema.h"
#include "server/acervo/importar_csv.h"
#include "server/acervo/recarga.h"
#include "server/executar.h"
#include "server/protocolo/atender.h"
#include "tests/server/apoio.h"
#include "tests/server/apoio_banco.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace servidor;
using teste::PastaDeTeste;

namespace {

// The six answers: the contest, two pool searches, a shop search, a shop's
// details, and both rankings.
std::vector<std::string> respostas(const std::string& banco)
{
    const auto acervo = carregarDoArquivo(banco);
    std::string vazio;
    for (int j = 0; j < jogosPorConcurso; ++j)
        vazio += "CRLF";
    const std::string pesquisa = "/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=";
    std::vector<std::string> alvos = {
        "/menupc&versao=%202.3&phone=C&timer=1",
        pesquisa + "0&ap=0&mat=" + vazio + "&user=-77&timer=1",
        pesquisa + "2&ap=1&mat=1,X,2,CRLF1ACRLF1,X,2,CRLFXA" + vazio.substr(12) + "&user=-77&timer=1",
        "/PesquisarJogosPeloCdigo=" + acervo->lotericas.front().codigo + "&user=-77&versao=%202.3&phone=C&timer=1",
        "/controle.php?rankings=user=-77&nomeapp=ravelta_app&versao=%202.3&phone=C&timer=1",
        "/controle.php?rankings2=user=-77&nomeapp=ravelta_app&versao=%202.3&phone=C&timer=1",
    };
    std::vector<std::string> v;
    for (const std::string& alvo : alvos)
        v.push_back(atender(*acervo, alvo).corpo);
    const std::string& daLoterica = v[3];
    v.push_back(
        atender(*acervo, "/loteca.php?PegarLoterica=" + teste::codificar(daLoterica.substr(0, daLoterica.find("\r\n")))
                             + "&versao=%202.3&phone=C&user=-77&timer=1")
            .corpo);
    return v;
}

// Every pool, as its columns hold it, one line each by id.
std::vector<std::string> boloes(const std::string& banco)
{
    Banco b(banco, Banco::Modo::leitura);
    Instrucao st = b.preparar("SELECT id, concurso, loterica, coalesce(codigo_bolao, '-'), preco_cota, cotas, "
                              "cotas_disponiveis, mascara, j1, j2, j3, j4, j5, j6, j7, j8, j9, j10, j11, j12, j13, j14 "
                              "FROM bolao ORDER BY id");
    std::vector<std::string> v;
    while (st.passo()) {
        std::string l;
        for (int c = 0; c < 22; ++c)
            l += st.texto(c) + ";";
        v.push_back(l);
    }
    return v;
}

// As SQLite keeps it, the name unquoted: a renamed table has it in quotes.
std::string definicao(const std::string& banco, const std::string& nome)
{
    Banco b(banco, Banco::Modo::leitura);
    Instrucao st = b.preparar("SELECT sql FROM sqlite_schema WHERE name = ?1");
    st.ligar(1, nome);
    std::string sql = st.passo() ? st.texto(0) : std::string();
    if (const auto i = sql.find("\"" + nome + "\""); i != std::string::npos)
        sql.replace(i, nome.size() + 2, nome);
    return sql;
}

// The first version kept no codes.
std::vector<std::string> semCodigos(std::vector<std::string> v)
{
    for (std::string& l : v) {
        std::size_t campo = 0;
        for (int i = 0; i < 3; ++i)
            campo = l.find(';', campo) + 1;
        l.replace(campo, l.find(';', campo) - campo, "-");
    }
    return v;
}

class Atualizacao : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pasta_ = std::make_unique<PastaDeTeste>("atualizacao");
        const std::string banco = *pasta_ / "atual.db";
        teste::gerarBanco(banco);
        // Gaps among the ids, and pools with codes beside the demo's own.
        Banco b(banco, Banco::Modo::escrita);
        b.executar("DELETE FROM bolao WHERE id % 11 = 4");
        std::istringstream csv(teste::csvDeBoloes(banco, 500));
        importarCsv(b, csv, "boloes.csv");
    }
    static void TearDownTestSuite() { pasta_.reset(); }
    static std::string atual() { return *pasta_ / "atual.db"; }
    static inline std::unique_ptr<PastaDeTeste> pasta_;
};

TEST_F(Atualizacao, CadaVersaoAnteriorServidaEAtualizadaSemMudarNada)
{
    const std::vector<std::string> esperadas = respostas(atual());
    const std::vector<std::string> esperados = boloes(atual());
    const std::string csv = *pasta_ / "de-novo.csv";
    // Lines already in the store as they are: the write changes nothing.
    teste::gravarArquivo(csv, teste::csvDeBoloes(atual(), 500));
    const struct {
        int versao;
        void (*voltar)(const std::string&);
    } casos[] = {{1, teste::voltarParaVersao1}, {2, teste::voltarParaVersao2}, {3, teste::voltarParaVersao3}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.versao);
        const std::string antigo = *pasta_ / ("versao" + std::to_string(caso.versao) + ".db");
        std::filesystem::copy_file(atual(), antigo, std::filesystem::copy_options::overwrite_existing);
        caso.voltar(antigo);
        ASSERT_EQ(teste::versaoDoBanco(antigo), caso.versao);
        ASSERT_NE(definicao(antigo, "bolao"), definicao(atual(), "bolao"));

        // Served as it is, and loading it writes nothing.
        const std::string bytes = teste::lerArquivo(antigo);
        EXPECT_EQ(respostas(antigo), esperadas);
        EXPECT_TRUE(teste::lerArquivo(antigo) == bytes) << "loading wrote to the store";

        std::ostringstream saida, erros;
        ASSERT_EQ(executar(std::vector<std::string>{"importar", "--banco", antigo, csv}, saida, erros), 0)
            << erros.str();
        EXPECT_TRUE(saida.str().starts_with(antigo + " atualizado para a versão " + std::to_string(versaoEsquema)
                                            + " do esquema\n"))
            << saida.str();
        EXPECT_EQ(teste::versaoDoBanco(antigo), versaoEsquema);
        EXPECT_EQ(definicao(antigo, "bolao"), definicao(atual(), "bolao"));
        EXPECT_EQ(definicao(antigo, "bolao_por_codigo"), definicao(atual(), "bolao_por_codigo"));
        {
            Banco b(antigo, Banco::Modo::leitura);
            verificarIntegridade(b);
        }
        if (caso.versao == 1) {
            // The first version had no codes: the lines come in as new pools,
            // after all of those it had, each as it was.
            EXPECT_TRUE(saida.str().ends_with("500 bolões importados, 0 linhas rejeitadas\n")) << saida.str();
            const auto depois = boloes(antigo);
            ASSERT_EQ(depois.size(), esperados.size() + 500);
            EXPECT_EQ(std::vector<std::string>(depois.begin(), depois.begin() + std::ptrdiff_t(esperados.size())),
                      semCodigos(esperados));
            EXPECT_EQ(respostas(antigo)[0], esperadas[0]);
            continue;
        }
        EXPECT_TRUE(saida.str().ends_with("0 bolões importados, 500 já estavam no banco, 0 linhas rejeitadas\n"))
            << saida.str();
        EXPECT_EQ(boloes(antigo), esperados);
        EXPECT_EQ(respostas(antigo), esperadas);
    }
}

}  // namespace
