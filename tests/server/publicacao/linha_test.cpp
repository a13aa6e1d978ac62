// The command line of publishing: the keys' commands and the listener's options.

#include "server/executar.h"
#include "server/linha_comando.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace servidor;

namespace {

TEST(LinhaDaPublicacao, OndeEscutarEDeQuemAceitar)
{
    struct Caso final {
        std::vector<std::string> args;
        std::string endereco;
        int porta;
        std::optional<std::string> via;
    };
    const Caso casos[] = {
        {{"--banco", "a.db", "--publicacao", "127.0.0.1:8455"}, "127.0.0.1", 8455, std::nullopt},
        {{"--banco", "a.db", "--publicacao=127.0.0.9:0"}, "127.0.0.9", 0, std::nullopt},
        {{"--banco", "a.db", "--publicacao", "[::1]:8455"}, "::1", 8455, std::nullopt},
        {{"--publicacao", "10.0.0.2:8455", "--publicacao-via", "10.0.0.1", "--banco", "a.db"}, "10.0.0.2", 8455,
         "10.0.0.1"},
        {{"--banco", "a.db", "--publicacao", "[2001:db8::2]:8455", "--publicacao-via", "2001:db8::1"}, "2001:db8::2",
         8455, "2001:db8::1"},
    };
    for (const Caso& c : casos) {
        const auto lido = lerLinhaDeComando(c.args);
        ASSERT_FALSE(ehErro(lido)) << testing::PrintToString(c.args) << std::get<Erro>(lido).motivo;
        const auto* s = std::get_if<ComandoServir>(&std::get<Comando>(lido));
        ASSERT_NE(s, nullptr) << testing::PrintToString(c.args);
        ASSERT_TRUE(s->publicacao.has_value()) << testing::PrintToString(c.args);
        EXPECT_EQ(s->publicacao->endereco, c.endereco) << testing::PrintToString(c.args);
        EXPECT_EQ(s->publicacao->porta, c.porta) << testing::PrintToString(c.args);
        EXPECT_EQ(s->publicacao->via, c.via) << testing::PrintToString(c.args);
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
        {{"importar", "--banco", "a.db", "--publicacao", "127.0.0.1:8455", "b.csv"}, "importar aceita só --banco"},
    };
    for (const auto& [args, motivo] : casos) {
        const auto lido = lerLinhaDeComando(args);
        ASSERT_TRUE(ehErro(lido)) << testing::PrintToString(args);
        EXPECT_EQ(std::get<Erro>(lido).motivo, motivo) << testing::PrintToString(args);
    }
}

TEST(LinhaDasChaves, FormasErradasDaoOUso)
{
    const std::vector<std::string> casos[] = {
        {"chaves"},
        {"chaves", "criar", "210034"},
        {"chaves", "criar", "--banco", "a.db"},
        {"chaves", "criar", "--banco", "a.db", "210034", "210071"},
        {"chaves", "criar", "--banco", "a.db", ""},
        {"chaves", "listar", "--banco", "a.db", "210034"},
        {"chaves", "apagar", "--banco", "a.db", "210034"},
        {"chaves", "criar", "--banco", "a.db", "--porta", "1", "210034"},
        {"chaves", "listar", "--banco", "a.db", "--demo-se-faltar"},
    };
    for (const auto& args : casos) {
        std::ostringstream saida, erros;
        EXPECT_EQ(executar(args, saida, erros), 2) << testing::PrintToString(args);
        EXPECT_EQ(saida.str(), "") << testing::PrintToString(args);
        EXPECT_NE(erros.str().find("uso: quinvara-servidor chaves"), std::string::npos) << erros.str();
    }
}

}  // namespace
