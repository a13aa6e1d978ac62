// Imports whose outcome hangs on the order of the lines and on how far the
// file is read ahead of what is written: long files, repeated codes,
// replaced pools between new ones.

#include "server/acervo/importar_csv.h"
#include "tests/server/acervo/importacao_apoio.h"
#include "tests/server/apoio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <streambuf>

using namespace servidor;

namespace {

const std::string cabecalhoComCodigo = "codigo_loterica;codigo_bolao;preco_cota;cotas;cotas_disponiveis;j1;j2;j3;j4;"
                                       "j5;j6;j7;j8;j9;j10;j11;j12;j13;j14\n";

std::string linha(std::string_view loterica, std::string_view codigo, int disponiveis = 5)
{
    return std::string(loterica) + ";" + std::string(codigo) + ";10;10;" + std::to_string(disponiveis)
           + ";1X2;X;2;12;1X;X2;1;1;1;1;1;1;1;1\n";
}

// "code/shares for sale" and id of every pool, by id.
std::vector<std::pair<std::string, std::int64_t>> idsPorCodigo(Banco& b)
{
    Instrucao st = b.preparar("SELECT codigo_bolao, id, cotas_disponiveis FROM bolao ORDER BY id");
    std::vector<std::pair<std::string, std::int64_t>> v;
    while (st.passo())
        v.emplace_back(st.texto(0) + "/" + std::to_string(st.inteiro(2)), st.inteiro(1));
    return v;
}

class ImportacaoEmOrdem : public ImportacaoComDuasLotericas {};

// New pools take the next ids in the file's order, whatever their codes'
// order; replaced ones keep theirs; a repeated code names the line that
// wrote it first, new or replaced, however far back, past many batches.
TEST_F(ImportacaoEmOrdem, NovosSubstituidosERepetidosEntremeados)
{
    importar(cabecalhoComCodigo + linha("210034", "M1") + linha("210071", "M1"));
    const auto antes = idsPorCodigo(b.banco());
    ASSERT_EQ(antes.size(), 2u);
    const std::int64_t proximo = antes[1].second + 1;

    std::string texto = cabecalhoComCodigo;
    texto += linha("210034", "Z9");     // 2: new
    texto += linha("210034", "M1", 4);  // 3: replaces
    texto += linha("999999", "Q1");     // 4: unknown shop, takes no id
    texto += linha("210071", "A1");     // 5: new
    texto += linha("210071", "M1");     // 6: already there as it is
    // 7 onwards: enough new pools to fill several of the reader's batches.
    constexpr int muitos = 5000;
    for (int i = 0; i < muitos; ++i)
        texto += linha("210034", "N" + std::to_string(i));
    const std::int64_t depois = 7 + muitos;
    texto += linha("210034", "Z9", 1);  // repeats line 2
    texto += linha("210034", "M1", 1);  // repeats line 3
    texto += linha("210071", "M1", 1);  // repeats line 6
    texto += linha("210071", "A1");     // repeats line 5, unchanged
    texto += linha("210034", "N4999");  // repeats the last of the many
    texto += linha("210071", "B0");     // new, after them all

    const RelatorioImportacao r = importar(texto);
    EXPECT_EQ(r.importados, 4 + muitos);
    EXPECT_EQ(r.substituidos, 1);
    EXPECT_EQ(r.inalterados, 1);
    const std::pair<std::int64_t, std::string> esperadas[] = {
        {4, "lotérica desconhecida: \"999999\""},
        {depois, "o bolão \"Z9\" da lotérica \"210034\" já veio na linha 2"},
        {depois + 1, "o bolão \"M1\" da lotérica \"210034\" já veio na linha 3"},
        {depois + 2, "o bolão \"M1\" da lotérica \"210071\" já veio na linha 6"},
        {depois + 3, "o bolão \"A1\" da lotérica \"210071\" já veio na linha 5"},
        {depois + 4, "o bolão \"N4999\" da lotérica \"210034\" já veio na linha " + std::to_string(depois - 1)},
    };
    ASSERT_EQ(r.rejeitadas.size(), std::size(esperadas));
    for (std::size_t i = 0; i < std::size(esperadas); ++i) {
        EXPECT_EQ(r.rejeitadas[i].linha, esperadas[i].first) << i;
        EXPECT_EQ(r.rejeitadas[i].motivo, esperadas[i].second) << i;
    }

    const auto v = idsPorCodigo(b.banco());
    ASSERT_EQ(v.size(), std::size_t(2 + 3 + muitos));
    EXPECT_EQ(v[0], std::make_pair(std::string("M1/4"), antes[0].second));
    EXPECT_EQ(v[1], std::make_pair(std::string("M1/5"), antes[1].second));
    EXPECT_EQ(v[2], std::make_pair(std::string("Z9/5"), proximo));
    EXPECT_EQ(v[3], std::make_pair(std::string("A1/5"), proximo + 1));
    EXPECT_EQ(v[4].first, "N0/5");
    EXPECT_EQ(v[4 + muitos - 1], std::make_pair(std::string("N4999/5"), proximo + 1 + muitos));
    EXPECT_EQ(v.back(), std::make_pair(std::string("B0/5"), proximo + 2 + muitos));
}

// Whether the reader stops in its first batch, far into the file or on its
// last line, the error names that line and the store keeps nothing: the
// lines already written are undone with the rest.
TEST_F(ImportacaoEmOrdem, ErroDeLeituraEmQualquerLoteNaoImportaNada)
{
    constexpr int linhas = 20'000;
    std::string texto = cabecalhoComCodigo;
    for (int i = 0; i < linhas; ++i)
        texto += linha(i % 2 ? "210034" : "210071", "C" + std::to_string(i));
    for (const double fracao : {0.001, 0.5, 0.97, 0.99999}) {
        SCOPED_TRACE(fracao);
        const auto ate = std::size_t(double(texto.size()) * fracao);
        const auto linhaDoErro = 1 + std::count(texto.begin(), texto.begin() + std::ptrdiff_t(ate), '\n');
        LeituraQueFalha falha(texto, ate, 4096);
        std::istream csv(&falha);
        try {
            importarCsv(b.banco(), csv, "boloes.csv");
            ADD_FAILURE() << "imported";
        } catch (const ErroBanco& e) {
            EXPECT_EQ(std::string(e.what()),
                      "boloes.csv:" + std::to_string(linhaDoErro) + ": erro de leitura do arquivo; nada foi importado");
        }
        EXPECT_TRUE(idsPorCodigo(b.banco()).empty());
        EXPECT_FALSE(b.banco().emTransacao());
    }
    // And the same connection imports the whole file afterwards.
    EXPECT_EQ(importar(texto).importados, linhas);
}

}  // namespace
