// The season's commands on a full disk: each says so, names the store, and
// leaves it as it was; with room again the same command goes through.

#include "tests/falhas/montagem_privada.h"
#include "tests/server/apoio_banco.h"
#include "tests/server/temporada_apoio.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstdio>
#include <filesystem>

namespace {

using teste::PastaDeTeste;
namespace fs = std::filesystem;

// Fills the disk of `pasta` to `livres` bytes.
void encher(const std::string& enchimento, std::size_t livres)
{
    FILE* f = std::fopen(enchimento.c_str(), "wb");
    // A fatal assertion only returns from this function, so the caller has to wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_NE(f, nullptr);
    const std::string bloco(4096, 'x');
    // Flushing after each block makes the full disk show up here, rather than leaving data in the
    // stdio buffer that never reached the disk.
    while (std::fwrite(bloco.data(), 1, bloco.size(), f) == bloco.size() && std::fflush(f) == 0) {}
    std::fclose(f);
    // The last write may have landed in part, so the size is rounded down to whole blocks before
    // `livres` bytes are given back: 1000 blocks and a bit with 4096 free becomes 999 blocks. The
    // file must be larger than `livres`, or the unsigned subtraction wraps.
    fs::resize_file(enchimento, fs::file_size(enchimento) / 4096 * 4096 - livres);
}

TEST(DiscoCheio, CadaComandoDizQueODiscoEncheuENaoDeixaRastro)
{
    const PastaDeTeste pasta("temporada-disco");
    const std::string disco = pasta / "disco";
    fs::create_directory(disco);
    // Declared after `pasta`, so it is destroyed first, before the folder that holds the mount
    // point.
    MontagemPrivada montagem;
    if (!montagem.ok())
        GTEST_SKIP() << "no private mount namespace here: " << montagem.erro().toStdString();
    ASSERT_TRUE(montagem.montarTmpfs(QString::fromStdString(disco), QStringLiteral("size=4m,mode=0755")))
        << montagem.erro().toStdString();
    // Built outside the small disk, so emptying and filling that disk leaves it alone and each
    // round can start from a copy of it.
    const std::string limpo = teste::montarTemporada(pasta.caminho().string());
    const std::string banco = disco + "/temporada.db";
    const std::string novo = disco + "/novo.db";
    const std::string copia = disco + "/copia.db";
    const std::string arquivo = pasta / "entrada.csv";
    // Each row takes over 100 bytes, so the import carries more than 300,000 bytes, well past the
    // 65536 of the roomiest round.
    std::string muitas = "codigo;nome;endereco;cidade;uf;telefone\n";
    for (int i = 0; i < 3000; ++i)
        muitas += "L" + std::to_string(i) + ";Lotérica " + std::to_string(i) + ";Rua " + std::string(80, 'r')
                  + ";Cidade;SP;\n";
    // For the new store and the copy, `gravado` does not exist before the command; in the other
    // rows it is the store itself.
    const struct {
        const char* nome;
        std::vector<std::string> argumentos;
        std::string conteudo;
        std::string gravado;  // the file the command writes
    } casos[] = {
        {"concurso abrir", {"concurso", "abrir", "--banco", banco, "8", arquivo}, teste::jogosCsv("8 "), banco},
        {"concurso abrir, banco novo", {"concurso", "abrir", "--banco", novo, "1", arquivo}, teste::jogosCsv(), novo},
        {"concurso percentuais",
         {"concurso", "percentuais", "--banco", banco, arquivo},
         "ordem;pct1;pctx;pct2\n1;60;20;20\n",
         banco},
        {"concurso resultado", {"concurso", "resultado", "--banco", banco, "6", "22222222222222"}, "", banco},
        {"lotericas importar", {"lotericas", "importar", "--banco", banco, arquivo}, muitas, banco},
        {"lotericas remover", {"lotericas", "remover", "--banco", banco, "--com-boloes", "100"}, "", banco},
        {"boloes retirar", {"boloes", "retirar", "--banco", banco, "100"}, "", banco},
        {"copiar", {"copiar", "--banco", limpo, copia}, "", copia},
    };
    for (const auto& c : casos) {
        for (const std::size_t livres : {std::size_t(0), std::size_t(4096), std::size_t(65536)}) {
            SCOPED_TRACE(std::string(c.nome) + ", " + std::to_string(livres) + " bytes livres");
            // The closing rerun of a round creates novo.db or copia.db. Left there, they would
            // make `havia` true in the next round, and copy_file would throw on the old
            // temporada.db.
            for (const auto& e : fs::directory_iterator(disco))
                fs::remove(e.path());
            fs::copy_file(limpo, banco);
            teste::gravarArquivo(arquivo, c.conteudo);
            const std::string enchimento = disco + "/enchimento";
            // The store has to be on the disk before it is filled, as there is no room for it
            // afterwards.
            ASSERT_NO_FATAL_FAILURE(encher(enchimento, livres));
            const bool havia = fs::exists(c.gravado);
            const std::string antes = havia ? teste::lerArquivo(c.gravado) : std::string();

            const teste::Saida s = teste::rodar(c.argumentos);
            std::printf("%s, %zu bytes livres: %s", c.nome, livres, s.codigo == 0 ? "coube\n" : s.erros.c_str());
            // A small change may fit in the free space, so success is accepted there; with 0 bytes
            // free it falls through and fails the checks below.
            if (s.codigo == 0 && livres > 0) {
                // It fitted: then it is whole, which the rest of the suite checks.
                fs::remove(enchimento);
                continue;
            }
            EXPECT_EQ(s.codigo, 1);
            EXPECT_NE(s.erros.find(": disco cheio ao gravar " + c.gravado), std::string::npos) << s.erros;
            // The first line break must also be the last character.
            EXPECT_EQ(s.erros.find('\n'), s.erros.size() - 1) << "one line: " << s.erros;
            EXPECT_EQ(s.saida, "");
            EXPECT_EQ(fs::exists(c.gravado), havia);
            if (havia) {
                // Compared inside EXPECT_TRUE so that a failure does not print two whole binary
                // stores.
                EXPECT_TRUE(teste::lerArquivo(c.gravado) == antes) << "the store changed";
            }
            for (const auto& e : fs::directory_iterator(disco)) {
                const std::string nome = e.path().filename().string();
                // A file that was not there before must not appear, not even half written, and
                // neither may a journal or a temporary file.
                EXPECT_TRUE(nome == "temporada.db" || nome == "enchimento" || (havia && e.path() == c.gravado))
                    << "left behind: " << nome;
            }

            // With room again the same command goes through.
            fs::remove(enchimento);
            const teste::Saida depois = teste::rodar(c.argumentos);
            EXPECT_EQ(depois.codigo, 0) << depois.erros;
        }
    }
}

}  // namespace
