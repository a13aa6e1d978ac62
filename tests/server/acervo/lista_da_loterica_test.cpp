// A shop's whole list of pools: replaced from a file, withdrawn, written
// out and read back unchanged; a file with anything wrong writes nothing.

#include "server/acervo/boloes_da_loterica.h"
#include "server/acervo/importar_csv.h"
#include "server/acervo/lotericas.h"
#include "tests/server/acervo/importacao_apoio.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace servidor;

namespace {

// Exercises the operations on a shop's whole list: replacing it from a file, withdrawing pools and
// writing the list out. Each case starts from a fresh store made by lojas, acts through
// substituir, escrever or a withdrawal, and then compares boloes, one text per stored pool, with
// the expected list or with inicio. The texts begin with the id, so they tell a pool replaced in
// place from one withdrawn and added anew. Unlike a plain import, a replacement withdraws the
// pools its file leaves out, and a single bad line stops all of it.
const std::string cabecalho = "codigo_loterica;codigo_bolao;preco_cota;cotas;cotas_disponiveis;j1;j2;j3;j4;j5;j6;j7;"
                              "j8;j9;j10;j11;j12;j13;j14\n";

// A pool's line, its matches "1" but the first.
std::string linha(std::string_view inicio, std::string_view j1 = "1X2")
{
    // The line end is included here, so lines can be joined directly. The start holds five fields
    // under this file's header and four when the codigo_bolao column is left out.
    return std::string(inicio) + ";" + std::string(j1) + ";1;1;1;1;1;1;1;1;1;1;1;1;1\n";
}

// Every pool of the store: id, shop, code ("-" for none), price, shares for sale, first match.
std::vector<std::string> boloes(Banco& b)
{
    // A pool reads like "3 210034 - 4000 5 X": id 3, no code, 40,00 in cents, 5 shares for sale,
    // first match X. Withdrawn pools simply have no text, and id order keeps the lists comparable.
    Instrucao st = b.preparar("SELECT id, loterica, coalesce(codigo_bolao, '-'), preco_cota, cotas_disponiveis, j1 "
                              "FROM bolao ORDER BY id");
    std::vector<std::string> v;
    while (st.passo())
        v.push_back(std::to_string(st.inteiro(0)) + " " + st.texto(1) + " " + st.texto(2) + " "
                    + std::to_string(st.inteiro(3)) + " " + std::to_string(st.inteiro(4)) + " " + st.texto(5));
    return v;
}

// Two shops: 210034 with B1, B2 and one pool without a code (ids 1 to 3),
// 210071 with its own B1 (id 4).
std::unique_ptr<teste::BancoDeTeste> lojas()
{
    auto b = std::make_unique<teste::BancoDeTeste>();
    b->loterica("210034", "Lotérica Central");
    b->loterica("210071", "Lotérica da Praça");
    // A line refused here would leave the store short of pools, so it fails the test at its source
    // instead of in a later comparison.
    const auto importar = [&](const std::string& texto) {
        std::istringstream csv(texto);
        EXPECT_TRUE(importarCsv(b->banco(), csv, "boloes.csv").rejeitadas.empty());
    };
    // The order of these calls fixes the ids the expected lists rely on. The pool without a code
    // is put in directly between the two imports, which makes it number 3 and leaves 4 for the
    // other shop; its price is given in cents and its match counted from 0.
    importar(cabecalho + linha("210034;B1;10;10;5") + linha("210034;B2;20;10;5"));
    b->bolao("210034", {{0, "X"}}, 4000, 10, 5);
    importar(cabecalho + linha("210071;B1;30;10;5"));
    return b;
}

// With a shop given, the list is that shop's, even when the file has no lines. Without one, the
// shops concerned are those the file names, and any other keeps its pools.
RelatorioSubstituicao substituir(teste::BancoDeTeste& b, const std::string& texto, std::optional<std::string> so = {})
{
    std::istringstream csv(texto);
    return so ? substituirBoloesDaLoterica(b.banco(), *so, csv) : substituirBoloes(b.banco(), csv);
}

std::string escrever(teste::BancoDeTeste& b, const std::string& loterica)
{
    std::ostringstream saida;
    escreverBoloesDaLoterica(b.banco(), loterica, saida);
    return saida.str();
}

// What lojas leaves behind. A refused operation is compared with it, so it must change together
// with lojas.
const std::vector<std::string> inicio = {"1 210034 B1 1000 5 1X2", "2 210034 B2 2000 5 1X2", "3 210034 - 4000 5 X",
                                         "4 210071 B1 3000 5 1X2"};

TEST(ListaDaLoterica, OArquivoPassaASerAListaDaLoterica)
{
    // Checks the starting point first, so that a change in the setup is not mistaken for a fault
    // in the replacement.
    ASSERT_EQ(boloes(lojas()->banco()), inicio);
    // Take the second case: B1 has one share fewer and is replaced under id 1, B2 is not named and
    // goes, B3 is new and takes id 5, and the pool without a code is found equal and keeps id 3.
    // Such a pool can be matched only by its whole content, so in the fourth case one share sold
    // means id 3 is withdrawn and id 5 added.
    const struct {
        const char* nome;
        std::string arquivo;
        std::string resumo;
        std::vector<std::string> depois;
    } casos[] = {
        {"a mesma lista",
         cabecalho + linha("210034;B1;10;10;5") + linha("210034;B2;20;10;5") + linha("210034;;40;10;5", "X"),
         "concurso 900, 1 lotérica: 0 bolões novos, 0 substituídos, 3 já estavam no banco, 0 retirados",
         {"1 210034 B1 1000 5 1X2", "2 210034 B2 2000 5 1X2", "3 210034 - 4000 5 X", "4 210071 B1 3000 5 1X2"}},
        {"uma cota vendida, um bolão a menos, um novo",
         cabecalho + linha("210034;B1;10;10;4") + linha("210034;B3;5;10;5") + linha("210034;;40;10;5", "X"),
         "concurso 900, 1 lotérica: 1 bolão novo, 1 substituído, 1 já estava no banco, 1 retirado",
         {"1 210034 B1 1000 4 1X2", "3 210034 - 4000 5 X", "4 210071 B1 3000 5 1X2", "5 210034 B3 500 5 1X2"}},
        {"sem a coluna codigo_bolao: o sem código fica, os outros saem",
         "codigo_loterica;preco_cota;cotas;cotas_disponiveis;j1;j2;j3;j4;j5;j6;j7;j8;j9;j10;j11;j12;j13;j14\n"
             + linha("210034;40;10;5", "X"),
         "concurso 900, 1 lotérica: 0 bolões novos, 0 substituídos, 1 já estava no banco, 2 retirados",
         {"3 210034 - 4000 5 X", "4 210071 B1 3000 5 1X2"}},
        {"um sem código que mudou é outro bolão",
         cabecalho + linha("210034;B1;10;10;5") + linha("210034;B2;20;10;5") + linha("210034;;40;10;4", "X"),
         "concurso 900, 1 lotérica: 1 bolão novo, 0 substituídos, 2 já estavam no banco, 1 retirado",
         {"1 210034 B1 1000 5 1X2", "2 210034 B2 2000 5 1X2", "4 210071 B1 3000 5 1X2", "5 210034 - 4000 4 X"}},
        {"as duas lotéricas, numa ordem qualquer",
         cabecalho + linha("210071;B9;7;10;5") + linha("210034;B2;20;10;5", "2"),
         "concurso 900, 2 lotéricas: 1 bolão novo, 1 substituído, 0 já estavam no banco, 3 retirados",
         {"2 210034 B2 2000 5 2", "5 210071 B9 700 5 1X2"}},
        {"só o cabeçalho: nenhuma lotérica nomeada, nada muda",
         cabecalho,
         "concurso 900, 0 lotéricas: 0 bolões novos, 0 substituídos, 0 já estavam no banco, 0 retirados",
         {"1 210034 B1 1000 5 1X2", "2 210034 B2 2000 5 1X2", "3 210034 - 4000 5 X", "4 210071 B1 3000 5 1X2"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new store per case: ids are part of the expected lists and would drift if the cases
        // shared one.
        const auto b = lojas();
        const RelatorioSubstituicao r = substituir(*b, c.arquivo);
        // The reason is read only when the assertion fails, that is, when the list of refusals has
        // a first element.
        ASSERT_TRUE(r.rejeitadas.empty()) << r.rejeitadas.front().motivo;
        EXPECT_EQ(resumoDaSubstituicao(r), c.resumo);
        EXPECT_EQ(boloes(b->banco()), c.depois);
        // Sent again, the same list changes nothing.
        const RelatorioSubstituicao outra = substituir(*b, c.arquivo);
        // inalterados is left out of the sum because the second time every pool of the file must
        // land there.
        EXPECT_EQ(outra.novos + outra.substituidos + outra.retirados, 0) << resumoDaSubstituicao(outra);
        EXPECT_EQ(boloes(b->banco()), c.depois);
    }
}

// A shop's own publication: only its pools, and an empty list withdraws them all.
TEST(ListaDaLoterica, SoDaLoterica)
{
    {
        const auto b = lojas();
        // A header alone with the shop given withdraws its three pools; the same text without a
        // shop names nobody and changes nothing, as in the last case of the test above.
        const RelatorioSubstituicao r = substituir(*b, cabecalho, "210034");
        EXPECT_EQ(resumoDaSubstituicao(r),
                  "concurso 900, 1 lotérica: 0 bolões novos, 0 substituídos, 0 já estavam no banco, 3 retirados");
        EXPECT_EQ(boloes(b->banco()), (std::vector<std::string>{"4 210071 B1 3000 5 1X2"}));
    }
    {
        const auto b = lojas();
        const RelatorioSubstituicao r = substituir(*b,
                                                   cabecalho + linha("210034;B1;10;10;5") + linha("210071;B1;30;10;5"),
                                                   "210034");
        ASSERT_EQ(r.rejeitadas.size(), 1u);
        EXPECT_EQ(r.rejeitadas[0].linha, 3);
        EXPECT_EQ(r.rejeitadas[0].motivo, "bolão de outra lotérica: \"210071\" (este arquivo é só da \"210034\")");
        EXPECT_EQ(boloes(b->banco()), inicio);
    }
    // Here the shop itself is at fault, not a line of the file, so the answer is a Recusa thrown
    // to the caller instead of an entry in rejeitadas.
    for (const auto& [codigo, motivo] :
         {std::pair<std::string, std::string>{"999999", "lotérica desconhecida: \"999999\""},
          {"210071", "lotérica removida: \"210071\""}}) {
        SCOPED_TRACE(codigo);
        const auto b = lojas();
        if (codigo == "210071") {
            // Kept, removed, for a pool of a played contest.
            b->concursoPassado(899, "11111111111111");
            b->bolao("210071", {}, 100, 10, 0, 899);
            removerLoterica(b->banco(), codigo, true);
        }
        // Read after the removal above, since that setup has already changed the store and inicio
        // no longer describes it.
        const std::vector<std::string> antes = boloes(b->banco());
        try {
            substituir(*b, cabecalho, codigo);
            ADD_FAILURE() << "replaced";
        } catch (const Recusa& e) {
            EXPECT_EQ(std::string(e.what()), motivo);
        }
        EXPECT_EQ(boloes(b->banco()), antes);
    }
}

// Any bad line, anywhere in the file: every reason by line, and not one pool
// written, replaced or withdrawn.
TEST(ListaDaLoterica, ArquivoRuimNaoGravaNada)
{
    const std::string bom = linha("210034;B1;10;10;4") + linha("210034;B7;10;10;5");
    const struct {
        const char* nome;
        std::string arquivo;
        std::vector<std::pair<std::int64_t, std::string>> motivos;
        // When the file is one shop's own: a line of any other is first of all not its.
        std::optional<std::vector<std::pair<std::int64_t, std::string>>> motivosDaLoterica = {};
    } casos[] = {
        {"cabeçalho sem j14",
         "codigo_loterica;codigo_bolao;preco_cota;cotas;cotas_disponiveis;j1\n" + bom,
         {{1, "falta a coluna j2 no cabeçalho"}}},
        {"arquivo vazio", "", {{1, "arquivo vazio: falta o cabeçalho"}}},
        {"campos a menos", cabecalho + bom + "210034;B3;10\n", {{4, "3 campos em vez de 19"}}},
        {"lotérica desconhecida",
         cabecalho + bom + linha("999999;B1;10;10;5"),
         {{4, "lotérica desconhecida: \"999999\""}},
         {{{4, "bolão de outra lotérica: \"999999\" (este arquivo é só da \"210034\")"}}}},
        {"preço", cabecalho + linha("210034;B3;0;10;5") + bom, {{2, "preco_cota inválido: \"0\""}}},
        {"jogo", cabecalho + bom + linha("210034;B3;10;10;5", "3"), {{4, "j1 inválido: \"3\""}}},
        {"o mesmo bolão duas vezes",
         cabecalho + bom + linha("210034;B1;10;10;5"),
         {{4, "o bolão \"B1\" da lotérica \"210034\" já veio na linha 2"}}},
        {"código com controle",
         cabecalho + linha("210034;B\x01;10;10;5") + bom,
         {{2, "codigo_bolao com caracteres de controle ou que não são UTF-8: \"B?\""}}},
        {"três linhas ruins",
         cabecalho + linha("210034;B3;10;10;11") + bom + linha("x;B4;10;10;5") + "a;b\n",
         {{2, "cotas_disponiveis inválido: \"11\""}, {5, "lotérica desconhecida: \"x\""}, {6, "2 campos em vez de 19"}},
         {{{2, "cotas_disponiveis inválido: \"11\""},
           {5, "bolão de outra lotérica: \"x\" (este arquivo é só da \"210034\")"},
           {6, "2 campos em vez de 19"}}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each file is tried both as a general list and as the list of 210034 alone. Both must
        // refuse it, and the reasons differ only where a line belongs to another shop.
        for (const bool so : {false, true}) {
            const auto b = lojas();
            const RelatorioSubstituicao r = substituir(*b, c.arquivo,
                                                       so ? std::optional<std::string>("210034") : std::nullopt);
            std::vector<std::pair<std::int64_t, std::string>> motivos;
            for (const Rejeicao& x : r.rejeitadas)
                motivos.emplace_back(x.linha, x.motivo);
            // Uses the shop's own reasons where the case gives some. For shop 999999 the general
            // list says it is unknown, while the list of 210034 says the line is another shop's,
            // because that check comes first.
            EXPECT_EQ(motivos, so && c.motivosDaLoterica ? *c.motivosDaLoterica : c.motivos);
            // The counts must be zero as well, even for the good lines: a report that announced
            // new pools beside refusals would contradict the store.
            EXPECT_EQ(r.novos + r.substituidos + r.inalterados + r.retirados, 0);
            EXPECT_EQ(boloes(b->banco()), inicio);
        }
    }
    // A file that stops being readable midway, as a disk that fails.
    const auto b = lojas();
    std::string texto = cabecalho;
    // 600 lines put many good ones before the failure at half the text, so a replacement that
    // wrote while it read would already have stored some.
    for (int i = 0; i < 600; ++i)
        texto += linha("210034;N" + std::to_string(i) + ";10;10;5");
    LeituraQueFalha falha(texto, texto.size() / 2, 64);
    std::istream csv(&falha);
    // The reading error comes back as a refusal in the report, where importarCsv throws ErroBanco
    // for the same stream.
    const RelatorioSubstituicao r = substituirBoloes(b->banco(), csv);
    ASSERT_EQ(r.rejeitadas.size(), 1u);
    EXPECT_EQ(r.rejeitadas[0].motivo, "erro de leitura do arquivo");
    EXPECT_EQ(boloes(b->banco()), inicio);
}

// What is written out is the import format, and reads back as no change at all.
TEST(ListaDaLoterica, EscritaEImportadaDeNovoNadaMuda)
{
    const auto b = lojas();
    // Prices are written with a comma and two decimals, and a pool without a code leaves its field
    // empty, so that reading it back gives no code again.
    EXPECT_EQ(escrever(*b, "210034"), cabecalho
                                          + "210034;B1;10,00;10;5;1X2;1;1;1;1;1;1;1;1;1;1;1;1;1\n"
                                            "210034;B2;20,00;10;5;1X2;1;1;1;1;1;1;1;1;1;1;1;1;1\n"
                                            "210034;;40,00;10;5;X;1;1;1;1;1;1;1;1;1;1;1;1;1\n");
    // Prices with cents, a pool sold out, triples and doubles: each the same when read back.
    std::istringstream mais(cabecalho + "210034;C-1;12,05;100;0;1X2;X2;12;2;X;1X;1;1;1;1;1;1;1;1\n");
    // The price 12,05 would come back as 12,50 if the zero of the cents were lost in writing, and
    // 0 shares for sale must survive as a valid value.
    ASSERT_TRUE(importarCsv(b->banco(), mais, "mais.csv").rejeitadas.empty());
    // A pool without a code at 50 cents, with its triple in the last match. It can be recognised
    // when read back only if every field returns exactly as stored.
    b->bolao("210034", {{13, "1X2"}}, 50, 3, 3);
    const std::string escrito = escrever(*b, "210034");
    const std::vector<std::string> antes = boloes(b->banco());
    const RelatorioSubstituicao r = substituir(*b, escrito, "210034");
    // Five pools are the three from lojas, C-1 and the last one added. If any had changed on the
    // way, it would show as replaced, or as one new and one withdrawn.
    EXPECT_EQ(resumoDaSubstituicao(r),
              "concurso 900, 1 lotérica: 0 bolões novos, 0 substituídos, 5 já estavam no banco, 0 retirados");
    EXPECT_EQ(boloes(b->banco()), antes);
    // Writing again must give the same text to the byte, which also covers the order of the lines.
    EXPECT_EQ(escrever(*b, "210034"), escrito);
    EXPECT_EQ(escrever(*b, "210071"), cabecalho + "210071;B1;30,00;10;5;1X2;1;1;1;1;1;1;1;1;1;1;1;1;1\n");
    try {
        escrever(*b, "999999");
        ADD_FAILURE() << "written";
    } catch (const Recusa& e) {
        EXPECT_EQ(std::string(e.what()), "lotérica desconhecida: \"999999\"");
    }
}

TEST(ListaDaLoterica, Retirar)
{
    // Without a code all the shop's pools in the current contest are withdrawn, with one just that
    // pool. The resumo field holds either the returned sentence or the reason for refusal, and the
    // refused cases expect inicio untouched.
    const struct {
        const char* nome;
        std::string loterica;
        std::optional<std::string> codigo;
        std::string resumo;  // or the reason it is refused
        std::vector<std::string> depois;
    } casos[] = {
        {"todos de uma lotérica",
         "210034",
         std::nullopt,
         "3 bolões retirados da lotérica \"210034\" no concurso 900",
         {"4 210071 B1 3000 5 1X2"}},
        {"um bolão",
         "210071",
         "B1",
         "o bolão \"B1\" da lotérica \"210071\" foi retirado do concurso 900",
         {"1 210034 B1 1000 5 1X2", "2 210034 B2 2000 5 1X2", "3 210034 - 4000 5 X"}},
        {"um bolão que não há", "210071", "B2",
         "o bolão \"B2\" da lotérica \"210071\" não está no concurso atual, o 900", inicio},
        {"lotérica desconhecida", "9", std::nullopt, "lotérica desconhecida: \"9\"", inicio},
        {"lotérica desconhecida, com bolão", "9", "B1", "lotérica desconhecida: \"9\"", inicio},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto b = lojas();
        std::string dito;
        try {
            // Both outcomes end up in dito, the sentence returned or the text of the Recusa, so
            // one comparison serves the whole table.
            dito = c.codigo ? retirarBolao(b->banco(), c.loterica, *c.codigo)
                            : retirarBoloesDaLoterica(b->banco(), c.loterica);
        } catch (const Recusa& e) {
            dito = e.what();
        }
        EXPECT_EQ(dito, c.resumo);
        EXPECT_EQ(boloes(b->banco()), c.depois);
    }
    const auto b = lojas();
    retirarBoloesDaLoterica(b->banco(), "210034");
    // Withdrawing from a shop that has nothing left is not refused: it returns a sentence saying
    // so. A single pool that is not there, as in the table above, is refused.
    EXPECT_EQ(retirarBoloesDaLoterica(b->banco(), "210034"),
              "nenhum bolão da lotérica \"210034\" no concurso 900: nada mudou");
}

}  // namespace
