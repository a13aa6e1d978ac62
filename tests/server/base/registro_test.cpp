// The log: what it makes of outside bytes, and that a reader who does not
// read costs lines, never the caller's time.

#include "server/base/registro.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <future>
#include <string>

using servidor::escaparParaRegistro;
using servidor::Registro;

namespace {

TEST(EscaparParaRegistro, ControlesEBytesQueNaoSaoUtf8)
{
    struct Caso final {
        std::string entrada;
        std::string saida;
    };
    const Caso casos[] = {
        {"/menupc&versao=%202.3", "/menupc&versao=%202.3"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\t\r\n\x1B[2J", "\\x09\\x0D\\x0A\\x1B[2J"},
        {"\x7F", "\\x7F"},
        // C1 controls, U+0080 and U+009F, which a terminal may obey as escapes.
        {"\xC2\x80", "\\xC2\\x80"},
        {"a\xC2\x9B"
         "31mb",
         "a\\xC2\\x9B31mb"},
        // The same continuation bytes inside ordinary letters are letters.
        {"\xC4\x80", "\xC4\x80"},  // Ā
        {"S\xC3\xA3o Jos\xC3\xA9", "S\xC3\xA3o Jos\xC3\xA9"},
        {"\xC2\xA0", "\xC2\xA0"},  // no-break space, past the C1 block
        {"\xE2\x82\xAC \xF0\x9F\x98\x80", "\xE2\x82\xAC \xF0\x9F\x98\x80"},
        // Not UTF-8: a lone continuation, a cut sequence, overlong forms,
        // a surrogate, past U+10FFFF, bytes never used.
        {"\x80", "\\x80"},
        {"a\xC3", "a\\xC3"},
        {"\xC3(", "\\xC3("},
        {"\xC0\xAF", "\\xC0\\xAF"},
        {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"\xFE\xFF", "\\xFE\\xFF"},
        // A backslash is doubled, so that no target can pass for an escape.
        {"\\x41", "\\\\x41"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(escaparParaRegistro(c.entrada), c.saida) << testing::PrintToString(c.entrada);
}

std::string lerTudo(int fd)
{
    std::string lido;
    char bloco[65536];
    for (ssize_t n; (n = ::read(fd, bloco, sizeof bloco)) > 0;)
        lido.append(bloco, std::size_t(n));
    return lido;
}

class RegistroNumCano : public testing::Test {
protected:
    void SetUp() override
    {
        std::signal(SIGPIPE, SIG_IGN);
        ASSERT_EQ(::pipe2(fds_, O_CLOEXEC), 0);
    }
    void TearDown() override
    {
        for (const int fd : fds_)
            if (fd >= 0)
                ::close(fd);
    }
    int fds_[2] = {-1, -1};
};

TEST_F(RegistroNumCano, QuemNaoLeCustaLinhasNuncaEspera)
{
    constexpr int linhas = 200'000;
    Registro registro(fds_[1], 64 * 1024);
    // Far more than the pipe and the queue hold: were a line to wait for the
    // reader, this would never end, and the bound below says so.
    auto escritas = std::async(std::launch::async, [&] {
        for (int i = 0; i < linhas; ++i)
            registro.escrever("200 GET /menupc " + std::to_string(i));
    });
    ASSERT_EQ(escritas.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "escrever() esperou por quem lê";
    const std::uint64_t descartadas = registro.descartadas();
    EXPECT_GT(descartadas, 0u);

    // The reader comes back. What was kept arrives whole and in order, and
    // each gap holds one line that counts what is missing there.
    std::string lido;
    auto leitura = std::async(std::launch::async, [&] { lido = lerTudo(fds_[0]); });
    registro.escrever("200 GET /menupc " + std::to_string(linhas));
    ASSERT_TRUE(registro.encerrar(std::chrono::seconds(10)));
    ::close(fds_[1]);
    fds_[1] = -1;
    leitura.get();

    const std::string prefixo = "200 GET /menupc ", aviso = "registro: ";
    int esperada = 0;
    std::uint64_t contadas = 0;
    for (std::size_t i = 0; i < lido.size();) {
        const auto fimLinha = lido.find('\n', i);
        ASSERT_NE(fimLinha, std::string::npos) << "linha cortada no fim";
        const std::string linha = lido.substr(i, fimLinha - i);
        i = fimLinha + 1;
        if (linha.starts_with(aviso)) {
            const std::uint64_t n = std::stoull(linha.substr(aviso.size()));
            EXPECT_EQ(linha, aviso + std::to_string(n) + (n == 1 ? " linha descartada" : " linhas descartadas")
                                 + " (a saída não dava vazão)");
            esperada += int(n);
            contadas += n;
            continue;
        }
        ASSERT_TRUE(linha.starts_with(prefixo)) << linha;
        ASSERT_EQ(std::stoi(linha.substr(prefixo.size())), esperada) << "sem aviso onde faltam linhas";
        ++esperada;
    }
    EXPECT_EQ(esperada, linhas + 1);
    // The last line too may have been dropped: it is then said at the end.
    EXPECT_EQ(contadas, registro.descartadas());
}

TEST_F(RegistroNumCano, LeitorQueSumiuSoPerdeLinhas)
{
    ::close(fds_[0]);
    fds_[0] = -1;
    Registro registro(fds_[1]);
    for (int i = 0; i < 100; ++i)
        registro.escrever("linha " + std::to_string(i));
    EXPECT_TRUE(registro.encerrar(std::chrono::seconds(5)));
    EXPECT_EQ(registro.descartadas(), 100u);
}

TEST_F(RegistroNumCano, EncerrarNaoEsperaPorQuemNaoLe)
{
    Registro registro(fds_[1]);
    // More than the pipe and the queue hold: the writer stays blocked in the pipe.
    for (int i = 0; i < 20'000; ++i)
        registro.escrever(std::string(100, 'x'));
    EXPECT_FALSE(registro.encerrar(std::chrono::milliseconds(200)));
    // The reader goes: the blocked write fails, and the writer ends on its own.
    ::close(fds_[0]);
    fds_[0] = -1;
    EXPECT_TRUE(registro.encerrar(std::chrono::seconds(10)));
    EXPECT_GT(registro.descartadas(), 0u);
}

}  // namespace
