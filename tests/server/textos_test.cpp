// Command line, number forms and the accent-free comparison key.

#include "server/base/dobrar.h"
#include "server/base/formato.h"
#include "server/executar.h"
#include "server/linha_comando.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

using namespace servidor;

namespace {

TEST(Formato, NumerosBrasileiros)
{
    const std::pair<std::int64_t, std::string_view> milhar[] = {
        {0, "0"}, {999, "999"}, {1000, "1.000"}, {1234567, "1.234.567"}, {-45000, "-45.000"}};
    for (const auto& [n, t] : milhar)
        EXPECT_EQ(milhares(n), t);
    const std::pair<std::int64_t, std::string_view> dinheiro[] = {
        {0, "R$ 0,00"}, {5, "R$ 0,05"}, {1250, "R$ 12,50"}, {123456789, "R$ 1.234.567,89"}, {-100, "-R$ 1,00"}};
    for (const auto& [c, t] : dinheiro)
        EXPECT_EQ(reais(c), t);
    EXPECT_EQ(contagem(1, "duplo", "duplos"), "1 duplo");
    EXPECT_EQ(contagem(0, "duplo", "duplos"), "0 duplos");
    EXPECT_EQ(contagem(1500, "cota", "cotas"), "1.500 cotas");
}

TEST(Formato, PercentuaisInteirosSomamCem)
{
    using T = std::array<int, 3>;
    const std::pair<T, T> casos[] = {
        {{460, 300, 240}, {46, 30, 24}},  // whole already
        {{453, 300, 247}, {45, 30, 25}},  // the point left over goes to the larger remainder
        {{333, 333, 334}, {33, 33, 34}}, {{335, 335, 330}, {34, 33, 33}},  // a tie: the first column
        {{334, 333, 333}, {34, 33, 33}}, {{1, 1, 998}, {0, 0, 100}},      {{1000, 0, 0}, {100, 0, 0}},
        {{200, 200, 200}, {34, 33, 33}},  // not adding up to 1000: in proportion
        {{999, 0, 0}, {100, 0, 0}},      {{-5, 500, 500}, {0, 50, 50}},   {{0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& [decimos, inteiros] : casos)
        EXPECT_EQ(percentuaisInteiros(decimos), inteiros) << testing::PrintToString(decimos);
    // Any split of 1000 tenths: the sum stays 100 and no column moves by a whole point.
    for (int p1 = 0; p1 <= 1000; p1 += 13)
        for (int pX = 0; p1 + pX <= 1000; pX += 11) {
            const T decimos{p1, pX, 1000 - p1 - pX};
            const T r = percentuaisInteiros(decimos);
            ASSERT_EQ(r[0] + r[1] + r[2], 100) << testing::PrintToString(decimos);
            for (std::size_t i = 0; i < 3; ++i)
                ASSERT_LT(std::abs(10 * r[i] - decimos[i]), 10) << testing::PrintToString(decimos);
        }
}

TEST(Dobrar, SemCaixaNemAcento)
{
    const std::pair<std::string_view, std::string_view> casos[] = {
        {"São José", "sao jose"},
        {"AÇAÍ ÀÉÎÕÜ", "acai aeiou"},
        {"Ñandú", "nandu"},
        {"ÿÝ", "yy"},
        {"a×b÷c", "a×b÷c"},
        {"€ 100% ✓", "€ 100% ✓"},
        {"\xC3", "\xC3"},
        // Every letter, both cases; the characters either side of each range stay.
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz"},
        {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz"},
        {"@[`{", "@[`{"},
        {"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞß", "aaaaaaaceeeeiiiidnoooooouuuuyts"},
        {"àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþÿ", "aaaaaaaceeeeiiiidnoooooouuuuyty"},
        {"¿ZONA SUL", "¿zona sul"},
        {"\xC4\x80", "\xC4\x80"},  // just before À; Ā, after ÿ
    };
    for (const auto& [entrada, saida] : casos)
        EXPECT_EQ(dobrar(entrada), saida) << entrada;
}

struct CasoLinha {
    std::vector<std::string> args;
    Comando esperado;
};

bool iguais(const Comando& a, const Comando& b)
{
    if (a.index() != b.index())
        return false;
    if (const auto* s = std::get_if<ComandoServir>(&a)) {
        const auto& t = std::get<ComandoServir>(b);
        return s->endereco == t.endereco && s->porta == t.porta && s->banco == t.banco
               && s->demoSeFaltar == t.demoSeFaltar;
    }
    if (const auto* g = std::get_if<ComandoGerarDemo>(&a))
        return g->banco == std::get<ComandoGerarDemo>(b).banco;
    if (const auto* i = std::get_if<ComandoImportar>(&a)) {
        const auto& j = std::get<ComandoImportar>(b);
        return i->banco == j.banco && i->arquivo == j.arquivo && i->substituir == j.substituir;
    }
    if (const auto* x = std::get_if<ComandoAbrirConcurso>(&a)) {
        const auto& y = std::get<ComandoAbrirConcurso>(b);
        return x->banco == y.banco && x->numero == y.numero && x->arquivo == y.arquivo;
    }
    if (const auto* x = std::get_if<ComandoPercentuais>(&a))
        return x->banco == std::get<ComandoPercentuais>(b).banco
               && x->arquivo == std::get<ComandoPercentuais>(b).arquivo;
    if (const auto* x = std::get_if<ComandoResultado>(&a)) {
        const auto& y = std::get<ComandoResultado>(b);
        return x->banco == y.banco && x->numero == y.numero && x->resultados == y.resultados;
    }
    if (const auto* x = std::get_if<ComandoImportarLotericas>(&a))
        return x->banco == std::get<ComandoImportarLotericas>(b).banco
               && x->arquivo == std::get<ComandoImportarLotericas>(b).arquivo;
    if (const auto* x = std::get_if<ComandoRemoverLoterica>(&a)) {
        const auto& y = std::get<ComandoRemoverLoterica>(b);
        return x->banco == y.banco && x->codigo == y.codigo && x->comBoloes == y.comBoloes;
    }
    if (const auto* x = std::get_if<ComandoRetirarBoloes>(&a)) {
        const auto& y = std::get<ComandoRetirarBoloes>(b);
        return x->banco == y.banco && x->loterica == y.loterica && x->codigoBolao == y.codigoBolao;
    }
    if (const auto* x = std::get_if<ComandoCopiar>(&a))
        return x->banco == std::get<ComandoCopiar>(b).banco && x->destino == std::get<ComandoCopiar>(b).destino;
    if (const auto* x = std::get_if<ComandoAjuda>(&a))
        return x->comando == std::get<ComandoAjuda>(b).comando;
    return true;
}

TEST(LinhaDeComando, FormasAceitas)
{
    const CasoLinha casos[] = {
        {{}, ComandoServir{"127.0.0.1", 455, std::nullopt}},
        {{"--porta", "8455", "--endereco", "0.0.0.0", "--banco", "x.db"}, ComandoServir{"0.0.0.0", 8455, "x.db"}},
        {{"--porta=0", "--banco=y.db"}, ComandoServir{"127.0.0.1", 0, "y.db"}},
        {{"--demo-se-faltar", "--banco", "s.db"}, ComandoServir{"127.0.0.1", 455, "s.db", true}},
        {{"gerar-demo", "--banco", "d.db"}, ComandoGerarDemo{"d.db"}},
        {{"--banco", "d.db", "gerar-demo"}, ComandoGerarDemo{"d.db"}},
        {{"importar", "--banco", "d.db", "b.csv"}, ComandoImportar{"d.db", "b.csv"}},
        {{"importar", "--substituir", "--banco", "d.db", "b.csv"}, ComandoImportar{"d.db", "b.csv", true}},
        {{"concurso", "abrir", "--banco", "d.db", "1151", "j.csv"}, ComandoAbrirConcurso{"d.db", 1151, "j.csv"}},
        {{"--banco=d.db", "concurso", "percentuais", "p.csv"}, ComandoPercentuais{"d.db", "p.csv"}},
        {{"concurso", "resultado", "--banco", "d.db", "7", "1X2-1X21X21X21"},
         ComandoResultado{"d.db", 7, "1X2-1X21X21X21"}},
        {{"concurso", "resultado", "7", "--------------", "--banco", "d.db"},
         ComandoResultado{"d.db", 7, "--------------"}},
        {{"concurso", "resultado", "--banco", "d.db", "7", "--1111111111X2"},
         ComandoResultado{"d.db", 7, "--1111111111X2"}},
        {{"lotericas", "importar", "--banco", "d.db", "l.csv"}, ComandoImportarLotericas{"d.db", "l.csv"}},
        {{"lotericas", "remover", "--banco", "d.db", "210008"}, ComandoRemoverLoterica{"d.db", "210008", false}},
        {{"lotericas", "remover", "--com-boloes", "--banco", "d.db", "210008"},
         ComandoRemoverLoterica{"d.db", "210008", true}},
        {{"boloes", "retirar", "--banco", "d.db", "210008"}, ComandoRetirarBoloes{"d.db", "210008", std::nullopt}},
        {{"boloes", "retirar", "--banco", "d.db", "210008", "A-1"}, ComandoRetirarBoloes{"d.db", "210008", "A-1"}},
        {{"copiar", "--banco", "d.db", "/srv/copia.db"}, ComandoCopiar{"d.db", "/srv/copia.db"}},
        {{"--help"}, ComandoAjuda{}},
        {{"importar", "-h"}, ComandoAjuda{"importar"}},
        {{"concurso", "abrir", "--help"}, ComandoAjuda{"concurso abrir"}},
        {{"concurso", "--help"}, ComandoAjuda{}},
        {{"--version"}, ComandoVersao{}},
        {{"--banco", "x.db", "--version"}, ComandoVersao{}},
        {{"--help", "--version"}, ComandoAjuda{}},
    };
    for (const CasoLinha& c : casos) {
        const auto lido = lerLinhaDeComando(c.args);
        ASSERT_FALSE(ehErro(lido)) << testing::PrintToString(c.args) << std::get<Erro>(lido).motivo;
        EXPECT_TRUE(iguais(std::get<Comando>(lido), c.esperado)) << testing::PrintToString(c.args);
    }
}

// The version goes to standard output whatever else is on the line, and nothing
// is served. (With a bad port beside it, a --version not understood fails at
// once instead of serving on port 455.)
TEST(LinhaDeComando, VersaoDoProjeto)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--version", "--porta", "x"},
                                                 std::vector<std::string>{"--porta", "x", "--version"}}) {
        std::ostringstream saida;
        std::ostringstream erros;
        EXPECT_EQ(executar(args, saida, erros), 0) << testing::PrintToString(args);
        EXPECT_EQ(saida.str(), "quinvara-servidor " QUINVARA_VERSAO_PROJETO "\n");
        EXPECT_EQ(erros.str(), "");
    }
}

// Each command's --help gives its own usage, and the program's names them all.
TEST(LinhaDeComando, AjudaDeCadaComando)
{
    const std::pair<std::vector<std::string>, std::string> casos[] = {
        {{"gerar-demo"}, "gerar-demo --banco F"},
        {{"importar"}, "importar --banco F [--substituir] boloes.csv"},
        {{"concurso", "abrir"}, "concurso abrir --banco F NUMERO jogos.csv"},
        {{"concurso", "percentuais"}, "concurso percentuais --banco F percentuais.csv"},
        {{"concurso", "resultado"}, "concurso resultado --banco F NUMERO RESULTADOS"},
        {{"lotericas", "importar"}, "lotericas importar --banco F lotericas.csv"},
        {{"lotericas", "remover"}, "lotericas remover --banco F CODIGO [--com-boloes]"},
        {{"boloes", "retirar"}, "boloes retirar --banco F LOTERICA [CODIGO_BOLAO]"},
        {{"copiar"}, "copiar --banco F DESTINO"},
    };
    std::ostringstream geral, nada;
    ASSERT_EQ(executar(std::vector<std::string>{"--help"}, geral, nada), 0);
    for (const auto& [palavras, uso] : casos) {
        std::vector<std::string> args = palavras;
        args.push_back("--help");
        std::ostringstream saida, erros;
        EXPECT_EQ(executar(args, saida, erros), 0) << uso;
        EXPECT_TRUE(saida.str().starts_with("uso: quinvara-servidor " + uso + "\n\n")) << saida.str();
        EXPECT_EQ(erros.str(), "");
        EXPECT_NE(geral.str().find("  quinvara-servidor " + uso + "\n"), std::string::npos) << uso;
        // A mistake in the command's own arguments shows that usage too.
        args.pop_back();
        args.push_back("um");
        args.push_back("dois");
        args.push_back("três");
        std::ostringstream s2, e2;
        EXPECT_EQ(executar(args, s2, e2), 2);
        EXPECT_TRUE(e2.str().starts_with("uso: quinvara-servidor " + uso + "\n")) << e2.str();
    }
}

TEST(LinhaDeComando, FormasRecusadas)
{
    const std::vector<std::string> casos[] = {
        {"--porta"},
        {"--porta", "65536"},
        {"--porta", "-1"},
        {"--porta", "80a"},
        {"--porta", ""},
        {"--verbose"},
        {"servir"},
        {"gerar-demo"},
        {"gerar-demo", "--banco", "a", "--porta", "1"},
        {"importar", "--banco", "a"},
        {"importar", "--banco", "a", "b", "c"},
        {"gerar-demo", "--banco", "a", "b"},
        {"--demo-se-faltar"},
        {"gerar-demo", "--banco", "a", "--demo-se-faltar"},
        {"concurso"},
        {"concurso", "fechar", "--banco", "a"},
        {"concurso", "abrir", "--banco", "a", "j.csv"},
        {"concurso", "abrir", "--banco", "a", "0", "j.csv"},
        {"concurso", "abrir", "--banco", "a", "-3", "j.csv"},
        {"concurso", "abrir", "--banco", "a", "7x", "j.csv"},
        {"concurso", "abrir", "1", "j.csv"},
        {"concurso", "abrir", "--banco", "a", "--banco", "b", "1", "j.csv"},
        {"concurso", "resultado", "--banco", "a", "7"},
        {"concurso", "percentuais", "--banco", "a", "p", "q"},
        {"lotericas", "remover", "--banco", "a"},
        {"lotericas", "importar", "--banco", "a", "--com-boloes", "l"},
        {"boloes", "retirar", "--banco", "a"},
        {"boloes", "retirar", "--banco", "a", "l", "b", "c"},
        {"importar", "--banco", "a", "--com-boloes", "b"},
        {"copiar", "--banco", "a"},
        {"copiar", "--banco", "a", "--porta", "1", "b"},
        {"--substituir"},
        {"--com-boloes", "--banco", "a"},
    };
    for (const auto& args : casos) {
        SCOPED_TRACE(testing::PrintToString(args));
        const auto lido = lerLinhaDeComando(args);
        ASSERT_TRUE(ehErro(lido));
        // Exit 2, the reason and the usage on standard error, nothing done.
        std::ostringstream saida;
        std::ostringstream erros;
        EXPECT_EQ(executar(args, saida, erros), 2);
        EXPECT_EQ(erros.str(), std::get<Erro>(lido).motivo + "\n\n" + textoDeAjuda());
        EXPECT_EQ(saida.str(), "");
    }
}

}  // namespace
