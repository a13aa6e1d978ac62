// The command line of publishing: the keys' commands and the listener's options.

#include "server/executar.h"
#include "server/linha_comando.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace servidor;

namespace {

// Runs tables of argument lists through the command line and compares what comes out. The
// listener's options go through lerLinhaDeComando alone, whose result is either an Erro with its
// motivo or a Comando, so the tests check which one they hold before unwrapping it. The keys'
// commands and the help go through executar, with string streams in place of the two outputs, so
// the exit status and the text are checked together. The tests share no state; a.db is just a name
// passed as an argument.
TEST(LinhaDaPublicacao, OndeEscutarEDeQuemAceitar)
{
    struct Caso final {
        std::vector<std::string> args;
        std::string endereco;
        int porta;
        // nullopt stands for a command line without --publicacao-via.
        std::optional<std::string> via;
    };
    // Both spellings, "--publicacao X" and "--publicacao=X", are covered, and the options may come
    // before --banco. The brackets serve only to split the port from an IPv6 address: "[::1]:8455"
    // gives "::1" and 8455. Port 0 is accepted, and the two addresses off loopback pass because
    // --publicacao-via comes with them.
    const Caso casos[] = {
        {{"--banco", "a.db", "--publicacao", "127.0.0.1:8455"}, "127.0.0.1", 8455, std::nullopt},
        {{"--banco", "a.db", "--publicacao=127.0.0.9:0"}, "127.0.0.9", 0, std::nullopt},
        {{"--banco", "a.db", "--publicacao", "[::1]:8455"}, "::1", 8455, std::nullopt},
        {{"--publicacao", "10.0.0.2:8455", "--publicacao-via", "10.0.0.1", "--banco", "a.db"},
         "10.0.0.2",
         8455,
         "10.0.0.1"},
        {{"--banco", "a.db", "--publicacao", "[2001:db8::2]:8455", "--publicacao-via", "2001:db8::1"},
         "2001:db8::2",
         8455,
         "2001:db8::1"},
    };
    for (const Caso& c : casos) {
        const auto lido = lerLinhaDeComando(c.args);
        // The message after << is evaluated only when the assertion fails, so std::get<Erro> runs
        // only when there is an Erro to read.
        ASSERT_FALSE(ehErro(lido)) << testing::PrintToString(c.args) << std::get<Erro>(lido).motivo;
        // get_if gives null for any other command, which the next assertion reports, where
        // std::get would throw.
        const auto* s = std::get_if<ComandoServir>(&std::get<Comando>(lido));
        ASSERT_NE(s, nullptr) << testing::PrintToString(c.args);
        ASSERT_TRUE(s->publicacao.has_value()) << testing::PrintToString(c.args);
        EXPECT_EQ(s->publicacao->endereco, c.endereco) << testing::PrintToString(c.args);
        EXPECT_EQ(s->publicacao->porta, c.porta) << testing::PrintToString(c.args);
        EXPECT_EQ(s->publicacao->via, c.via) << testing::PrintToString(c.args);
        // No row gives --porta, so this is its default: the port read from --publicacao must not
        // spill into it.
        EXPECT_EQ(s->porta, 455) << "a porta dos jogadores mudou";
    }
    const auto semPublicacao = lerLinhaDeComando(std::vector<std::string>{"--banco", "a.db"});
    EXPECT_FALSE(std::get<ComandoServir>(std::get<Comando>(semPublicacao)).publicacao.has_value());
}

TEST(LinhaDaPublicacao, FormasRecusadas)
{
    const std::pair<std::vector<std::string>, std::string> casos[] = {
        {{"--publicacao", "127.0.0.1:8455"}, "--publicacao pede --banco"},
        {{"--banco", "a.db", "--publicacao-via", "10.0.0.1"}, "--publicacao-via pede --publicacao"},
        {{"--banco", "a.db", "--publicacao", "0.0.0.0:8455"},
         "a publicação escuta só no loopback (127.0.0.1 ou ::1): fora dele, só atrás do nginx com TLS, dando o "
         "endereço dele em --publicacao-via"},
        {{"--banco", "a.db", "--publicacao", "10.0.0.2:8455"},
         "a publicação escuta só no loopback (127.0.0.1 ou ::1): fora dele, só atrás do nginx com TLS, dando o "
         "endereço dele em --publicacao-via"},
        {{"--banco", "a.db", "--publicacao", "localhost:8455"},
         "--publicacao pede um endereço numérico, não um nome: localhost"},
        {{"--banco", "a.db", "--publicacao", "127.0.0.1:8455", "--publicacao-via", "nginx"},
         "--publicacao-via pede o endereço numérico do nginx: nginx"},
        {{"--banco", "a.db", "--publicacao", "127.0.0.1"},
         "--publicacao pede ENDERECO:PORTA, como 127.0.0.1:8455 ou [::1]:8455"},
        {{"--banco", "a.db", "--publicacao", ":8455"},
         "--publicacao pede ENDERECO:PORTA, como 127.0.0.1:8455 ou [::1]:8455"},
        {{"--banco", "a.db", "--publicacao", "::1:8455"},
         "--publicacao pede ENDERECO:PORTA, como 127.0.0.1:8455 ou [::1]:8455"},
        {{"--banco", "a.db", "--publicacao", "127.0.0.1:65536"}, "porta inválida em --publicacao: 65536"},
        {{"--banco", "a.db", "--publicacao", "127.0.0.1:"}, "porta inválida em --publicacao: "},
        {{"--banco", "a.db", "--publicacao", "127.0.0.1:84x"}, "porta inválida em --publicacao: 84x"},
        {{"--banco", "a.db", "--publicacao"}, "falta o valor de --publicacao"},
        {{"importar", "--banco", "a.db", "--publicacao", "127.0.0.1:8455", "b.csv"},
         "importar não aceita --publicacao"},
        {{"chaves", "listar", "--banco", "a.db", "--publicacao", "127.0.0.1:8455"},
         "chaves listar não aceita --publicacao"},
    };
    for (const auto& [args, motivo] : casos) {
        const auto lido = lerLinhaDeComando(args);
        // Must stop the test here on a command that was accepted: std::get<Erro> below would
        // throw.
        ASSERT_TRUE(ehErro(lido)) << testing::PrintToString(args);
        EXPECT_EQ(std::get<Erro>(lido).motivo, motivo) << testing::PrintToString(args);
    }
}

// Refused before anything is opened: status 2, the reason first, then the usage.
TEST(LinhaDasChaves, FormasErradasDaoOUso)
{
    // Shared by the rows where --banco is missing, the shop is missing or empty, or two shops are
    // given.
    const std::string criar = "uso: quinvara-servidor chaves criar --banco F LOTERICA";
    const std::pair<std::vector<std::string>, std::string> casos[] = {
        {{"chaves"}, "falta o que fazer depois de chaves"},
        {{"chaves", "criar", "210034"}, criar},
        {{"chaves", "criar", "--banco", "a.db"}, criar},
        {{"chaves", "criar", "--banco", "a.db", "210034", "210071"}, criar},
        {{"chaves", "criar", "--banco", "a.db", ""}, criar},
        {{"chaves", "revogar", "--banco", "a.db", ""}, "uso: quinvara-servidor chaves revogar --banco F LOTERICA"},
        {{"chaves", "listar", "--banco", "a.db", "210034"}, "uso: quinvara-servidor chaves listar --banco F"},
        {{"chaves", "apagar", "--banco", "a.db", "210034"}, "comando desconhecido: chaves apagar"},
        {{"chaves", "criar", "--banco", "a.db", "--porta", "1", "210034"}, "chaves criar não aceita --porta"},
        {{"chaves", "listar", "--banco", "a.db", "--demo-se-faltar"}, "chaves listar não aceita --demo-se-faltar"},
    };
    for (const auto& [args, motivo] : casos) {
        std::ostringstream saida, erros;
        EXPECT_EQ(executar(args, saida, erros), 2) << testing::PrintToString(args);
        EXPECT_EQ(saida.str(), "") << testing::PrintToString(args);
        // Only the first line is compared, as the usage may follow it. Without a newline, find
        // gives npos and substr keeps the whole text.
        EXPECT_EQ(erros.str().substr(0, erros.str().find('\n')), motivo) << testing::PrintToString(args);
    }
    // The path is relative to the working directory, so an a.db left there by something else fails
    // this too.
    EXPECT_FALSE(std::filesystem::exists("a.db"));
}

// Each command's own help, and the program's, name the keys' commands.
TEST(LinhaDasChaves, AAjudaDeCadaUm)
{
    for (const std::string acao : {"criar", "trocar", "revogar", "listar"}) {
        std::ostringstream saida, erros;
        // Help is given without --banco and still ends with 0, while "chaves criar 210034" without
        // it ends with 2.
        EXPECT_EQ(executar(std::vector<std::string>{"chaves", acao, "--help"}, saida, erros), 0);
        // The prefix stops at "--banco F" because what follows differs: criar and revogar take
        // LOTERICA, listar takes nothing.
        EXPECT_TRUE(saida.str().starts_with("uso: quinvara-servidor chaves " + acao + " --banco F")) << saida.str();
        EXPECT_EQ(saida.str().find("A última linha da saída padrão"), std::string::npos) << saida.str();
    }
    std::ostringstream saida, erros;
    EXPECT_EQ(executar(std::vector<std::string>{"--help"}, saida, erros), 0);
    // The newline at the end of the first two pins the whole line, so listar followed by an
    // operand would not match.
    for (const std::string linha :
         {"  quinvara-servidor chaves criar --banco F LOTERICA\n", "  quinvara-servidor chaves listar --banco F\n",
          "  --publicacao A:P ", "  --publicacao-via IP "})
        EXPECT_NE(saida.str().find(linha), std::string::npos) << linha;
}

}  // namespace
