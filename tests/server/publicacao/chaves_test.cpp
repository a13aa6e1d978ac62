// The shops' keys: what they are made of, what the store keeps of them,
// which key opens which shop, and the commands that hand them out.

#include "server/acervo/carregar_acervo.h"
#include "server/acervo/recarga.h"
#include "server/acervo/esquema.h"
#include "server/executar.h"
#include "server/publicacao/chaves.h"
#include "tests/server/apoio.h"
#include "tests/server/apoio_banco.h"

#include <gtest/gtest.h>

#include <sodium.h>

#include <bitset>
#include <set>
#include <sstream>

using namespace servidor;

namespace {

// Follows a key from its making to the operator's commands. The first tests look at novaChave and
// hashDaChave alone. The Chaves fixture then creates, changes and revokes keys in a small store
// built anew for each test, and asks conferirChave what still opens. ChavesEmArquivo does the same
// through executar, on copies of one generated file, where the bytes on disk, the schema version
// and the two output streams can also be examined. A key's text is returned only when it is made,
// so each test has to keep it from that moment.
constexpr std::string_view alfabetoBase64Url = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Decodes the key back to its raw bytes, so that the test judges the bits drawn and not the
// characters that spell them.
std::bitset<8 * bytesDaChave> bitsDe(const std::string& chave)
{
    unsigned char bytes[bytesDaChave];
    std::size_t n = 0;
    // Neither characters to ignore nor an end pointer is given, so libsodium accepts the text only
    // if all of it decodes. A stray character or padding makes the call fail.
    EXPECT_EQ(::sodium_base642bin(bytes, sizeof bytes, chave.data(), chave.size(), nullptr, &n, nullptr,
                                  sodium_base64_VARIANT_URLSAFE_NO_PADDING),
              0)
        << chave;
    EXPECT_EQ(n, bytesDaChave) << chave;
    std::bitset<8 * bytesDaChave> bits;
    // Lowest bit of each byte first: position 10 is bit 2 of byte 1. The order does not matter to
    // the test as long as it is the same for each key.
    for (std::size_t i = 0; i < 8 * n; ++i)
        bits[i] = (bytes[i / 8] >> (i % 8)) & 1;
    return bits;
}

// Every bit of a key is drawn: across a few hundred keys each position is
// seen both set and clear (a key that filled only some of its bytes, or
// came from a seed that repeats, fails this), and no two keys are alike.
TEST(ChavesNovas, TrazemDuzentosECinquentaESeisBitsSorteados)
{
    std::set<std::string> vistas;
    // One gathers the positions seen set, the other those seen clear. For a fair draw, the chance
    // that a position keeps one value through 300 keys is 2 in 2^300, so a failure here is not bad
    // luck.
    std::bitset<8 * bytesDaChave> algumLigado, algumDesligado;
    for (int i = 0; i < 300; ++i) {
        const std::string k = novaChave();
        ASSERT_EQ(k.size(), caracteresDaChave);
        // The '=' of padded base64 is outside this alphabet too, so a key with padding fails here.
        ASSERT_EQ(k.find_first_not_of(alfabetoBase64Url), std::string::npos) << k;
        const auto bits = bitsDe(k);
        algumLigado |= bits;
        algumDesligado |= ~bits;
        // insert says false when the same text is already in the set.
        EXPECT_TRUE(vistas.insert(k).second) << "chave repetida: " << k;
    }
    EXPECT_TRUE(algumLigado.all()) << algumLigado;
    EXPECT_TRUE(algumDesligado.all()) << algumDesligado;
}

// Fixes the form in which keys are stored. With another algorithm, length or letter case, the
// hashes already in a store would no longer match the keys that shops hold.
TEST(ChavesNovas, OHashEhOBlake2bDaChaveEmHexa)
{
    // The digest of "abc" at 32 bytes, as another implementation gives it
    // (Python: hashlib.blake2b(b"abc", digest_size=32).hexdigest()).
    EXPECT_EQ(hashDaChave("abc"), "bddd813c634239723171ef3fee98579b94964e3bb1cb3e427262c8c068d52319");
    EXPECT_NE(hashDaChave("abc"), hashDaChave("abd"));
}

// The store is a member, so each test begins with these three shops and no keys. No test manages
// to give 210099 a key: it stands for the shop without one.
class Chaves : public testing::Test {
protected:
    void SetUp() override
    {
        b.loterica("210034", "Lotérica Central");
        b.loterica("210071", "Lotérica da Praça");
        b.loterica("210099", "Lotérica Sem Chave");
    }
    // Asks through the same connection that makes the changes, so a change counts from the very
    // next call.
    bool abre(const std::string& loterica, std::string_view chave) { return conferirChave(b.banco(), loterica, chave); }
    teste::BancoDeTeste b;
};

// A key opens its own shop and nothing else, and only while it is the shop's.
TEST_F(Chaves, CadaChaveAbreSoASuaLotericaEnquantoVale)
{
    const std::string central = criarChave(b.banco(), "210034");
    const std::string praca = criarChave(b.banco(), "210071");
    std::string mudada = central;
    // Changes one character in the middle to another of the same alphabet. The length stays right,
    // so only the comparison can refuse it.
    mudada[10] = mudada[10] == 'A' ? 'B' : 'A';
    struct Caso final {
        const char* nome;
        std::string loterica;
        std::string chave;
        bool abre;
    };
    // The last row matters most to whoever can read the store: the hash kept there does not serve
    // as a key, because what is presented is not compared with it as it stands.
    const Caso casos[] = {
        {"a chave da própria lotérica", "210034", central, true},
        {"a outra, na sua", "210071", praca, true},
        {"a chave de outra lotérica", "210034", praca, false},
        {"uma lotérica sem chave", "210099", central, false},
        {"uma lotérica que não existe", "999999", central, false},
        {"um caractere trocado", "210034", mudada, false},
        {"a chave sem o último caractere", "210034", central.substr(0, central.size() - 1), false},
        {"a chave com um a mais", "210034", central + "A", false},
        {"vazia", "210034", "", false},
        {"o hash guardado no lugar da chave", "210034", hashDaChave(central), false},
    };
    // Runs while both keys are live; the changes further down would alter what the rows expect.
    for (const Caso& c : casos)
        EXPECT_EQ(abre(c.loterica, c.chave), c.abre) << c.nome;

    // The new key takes the place of the old one at once. There is no period in which both open
    // the shop.
    const std::string nova = trocarChave(b.banco(), "210034");
    EXPECT_NE(nova, central);
    EXPECT_FALSE(abre("210034", central)) << "a chave trocada ainda abre";
    EXPECT_TRUE(abre("210034", nova));
    revogarChave(b.banco(), "210034");
    EXPECT_FALSE(abre("210034", nova)) << "a chave revogada ainda abre";
    // The revocation has to reach one shop's row only. The other key, made before all these
    // changes, still opens its own shop.
    EXPECT_TRUE(abre("210071", praca)) << "revogar uma levou a de outra lotérica";
}

TEST_F(Chaves, OQueNaoSeFazEhRecusadoSemMudarNada)
{
    const std::string central = criarChave(b.banco(), "210034");
    struct Caso final {
        const char* nome;
        // Run later, inside the loop, on the store captured by reference. A call made while the
        // table was being built would throw outside the try.
        std::function<void()> fazer;
        std::string motivo;
    };
    // Only 210034 has a key. That makes 210071 the known shop with nothing to change or revoke,
    // and 999999 the code that no shop has. The reasons are compared whole, since they tell the
    // operator which command to use instead.
    const Caso casos[] = {
        {"criar para quem já tem", [&] { criarChave(b.banco(), "210034"); },
         "a lotérica \"210034\" já tem chave; para dar-lhe outra e invalidar a atual, use chaves trocar"},
        {"criar para lotérica desconhecida", [&] { criarChave(b.banco(), "999999"); },
         "lotérica desconhecida: \"999999\""},
        {"trocar sem chave", [&] { trocarChave(b.banco(), "210071"); },
         "a lotérica \"210071\" não tem chave a trocar; use chaves criar"},
        {"revogar sem chave", [&] { revogarChave(b.banco(), "210071"); }, "a lotérica \"210071\" não tem chave"},
        {"revogar de lotérica desconhecida", [&] { revogarChave(b.banco(), "999999"); },
         "lotérica desconhecida: \"999999\""},
    };
    for (const Caso& c : casos) {
        try {
            c.fazer();
            // Reached only if the call did not throw. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << c.nome << ": aceito";
        } catch (const ErroBanco& e) {
            EXPECT_EQ(std::string(e.what()), c.motivo) << c.nome;
        }
        // A refused criar must not have replaced the key on its way to the error, and the list
        // must still have its single entry.
        EXPECT_TRUE(abre("210034", central)) << c.nome;
        ASSERT_EQ(listarChaves(b.banco()).size(), 1u) << c.nome;
    }
}

TEST_F(Chaves, AListaDizQuemTemChaveEQuando)
{
    EXPECT_TRUE(listarChaves(b.banco()).empty());
    // The times are taken around both creations and the bounds are inclusive, because everything
    // may happen within the same second.
    const auto antes = std::time(nullptr);
    // Created in the reverse of code order, so that the list below shows it is sorted by shop and
    // not by creation.
    criarChave(b.banco(), "210071");
    criarChave(b.banco(), "210034");
    const auto depois = std::time(nullptr);
    const auto lista = listarChaves(b.banco());
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0].loterica, "210034");
    EXPECT_EQ(lista[1].loterica, "210071");
    for (const ChaveGuardada& k : lista) {
        EXPECT_GE(k.criada, antes);
        EXPECT_LE(k.criada, depois);
    }
}

// A shop deleted from the store takes its key with it: the key of a shop
// added again under the same code must not open it. One removed but kept
// for the rankings opens with its key no more, and gets no new one.
TEST_F(Chaves, ALotericaRemovidaNaoAbreMais)
{
    const std::string central = criarChave(b.banco(), "210034");
    // Plain SQL, not one of the key functions: the key has to go with the shop even when whoever
    // deletes it knows nothing about keys.
    b.banco().executar("DELETE FROM loterica WHERE codigo = '210034'");
    b.loterica("210034", "Outra Lotérica no mesmo código");
    EXPECT_FALSE(abre("210034", central));
    // The old key no longer opening could also come from some other check; the empty list shows
    // that its row is really gone.
    EXPECT_TRUE(listarChaves(b.banco()).empty());

    const std::string praca = criarChave(b.banco(), "210071");
    // Here the shop's row stays and is only marked, so it is the check of the key that has to take
    // the mark into account.
    b.banco().executar("UPDATE loterica SET removida = 1 WHERE codigo = '210071'");
    EXPECT_FALSE(abre("210071", praca));
    // This shop never had a key, so the refusal can only come from the mark and not from a key
    // already there.
    b.banco().executar("UPDATE loterica SET removida = 1 WHERE codigo = '210099'");
    try {
        criarChave(b.banco(), "210099");
        ADD_FAILURE() << "uma lotérica removida ganhou chave";
    } catch (const ErroBanco& e) {
        EXPECT_EQ(std::string(e.what()), "lotérica removida: \"210099\"");
    }
}

// In a file: nothing of the key is written, only its hash; and a store of
// an earlier version is brought up in place by the first key, its pools as
// they were.
class ChavesEmArquivo : public testing::Test {
protected:
    // Generating the store once is enough: tests work on copies and leave the model untouched.
    static void SetUpTestSuite()
    {
        pasta_ = std::make_unique<teste::PastaDeTeste>("chaves");
        modelo_ = *pasta_ / "modelo.db";
        teste::gerarBanco(modelo_, {20, 300, 1, 50});
    }
    static void TearDownTestSuite() { pasta_.reset(); }

    std::string copia(const std::string& nome)
    {
        const std::string c = *pasta_ / nome;
        // Overwriting lets a test ask for the same name again and start from the model, as the
        // test of versions does with "antigo.db" in each round.
        std::filesystem::copy_file(modelo_, c, std::filesystem::copy_options::overwrite_existing);
        return c;
    }

    // Runs the command inside the test's own process. Both texts are replaced at each call, not
    // added to, so what an earlier command wrote must be kept or checked before the next one.
    static int executarLinha(std::vector<std::string> args, std::string& saida, std::string& erros)
    {
        std::ostringstream s, e;
        const int rc = executar(args, s, e);
        saida = s.str();
        erros = e.str();
        return rc;
    }

    static inline std::unique_ptr<teste::PastaDeTeste> pasta_;
    static inline std::string modelo_;
};

// The lowest code, so repeated calls on the same store name the same shop; "" if the store has
// none.
std::string primeiraLoterica(const std::string& banco)
{
    Banco b(banco, Banco::Modo::leitura);
    Instrucao st = b.preparar("SELECT codigo FROM loterica ORDER BY codigo LIMIT 1");
    return st.passo() ? st.texto(0) : std::string();
}

TEST_F(ChavesEmArquivo, OBancoGuardaSoOHash)
{
    const std::string banco = copia("hash.db");
    const std::string loterica = primeiraLoterica(banco);
    std::string chave, erros;
    ASSERT_EQ(executarLinha({"chaves", "criar", "--banco", banco, loterica}, chave, erros), 0) << erros;
    // Standard output must be the key and a line break, nothing else, so that it can be redirected
    // as it is.
    ASSERT_EQ(chave.size(), caracteresDaChave + 1);
    ASSERT_EQ(chave.back(), '\n');
    // The line break is not part of the key. Left in place, it would make the search below miss a
    // key that really was in the file.
    chave.pop_back();
    // The raw file, not a query: this also covers places that no table shows. Finding the hash in
    // the same bytes proves that the search sees what the command wrote.
    const std::string bytes = teste::lerArquivo(banco);
    EXPECT_EQ(bytes.find(chave), std::string::npos) << "a chave está no banco";
    EXPECT_NE(bytes.find(hashDaChave(chave)), std::string::npos) << "o hash não está no banco";
    // Nor is it said anywhere but on standard output.
    EXPECT_EQ(erros.find(chave), std::string::npos) << erros;
    Banco b(banco, Banco::Modo::leitura);
    EXPECT_TRUE(conferirChave(b, loterica, chave));
}

// Versions 1 to 3 have no keys; version 4 has them, and keeps them through
// the upgrade that the first key of another shop brings.
TEST_F(ChavesEmArquivo, BancoDeVersaoAnteriorEhAtualizadoNoLugar)
{
    const std::pair<int, void (*)(const std::string&)> versoes[] = {{1, teste::voltarParaVersao1},
                                                                    {2, teste::voltarParaVersao2},
                                                                    {3, teste::voltarParaVersao3},
                                                                    {4, teste::voltarParaVersao4}};
    // Each round makes a key on the current schema, takes the file back to an older version, and
    // then lets chaves criar bring it up again.
    for (const auto& [versao, voltar] : versoes) {
        SCOPED_TRACE(versao);
        const std::string banco = copia("antigo.db");
        std::string segunda, chaveDaSegunda;
        {
            Banco b(banco, Banco::Modo::escrita);
            // The second shop, because the command further down creates a key for the first and
            // would be refused if that one already had it.
            Instrucao st = b.preparar("SELECT codigo FROM loterica ORDER BY codigo LIMIT 1 OFFSET 1");
            ASSERT_TRUE(st.passo());
            segunda = st.texto(0);
            chaveDaSegunda = criarChave(b, segunda);
        }
        // Called after the block above has closed its connection, so nothing else has the file
        // open while it is taken back.
        voltar(banco);
        ASSERT_EQ(teste::versaoDoBanco(banco), versao);
        const auto antes = teste::resumo(*carregarDoArquivo(banco));
        // Going back to versions 1 to 3 loses the key made above; going back to 4 keeps it. This
        // one value decides what is expected before the upgrade and after it.
        const bool guardaChaves = versao >= 4;
        {
            Banco b(banco, Banco::Modo::leitura);
            // Reading an older store must work without upgrading it: where there is no place for
            // keys the list is empty and the check says no, and neither is an error.
            EXPECT_EQ(listarChaves(b).size(), guardaChaves ? 1u : 0u);
            EXPECT_EQ(conferirChave(b, segunda, chaveDaSegunda), guardaChaves);
        }
        std::string saida, erros;
        ASSERT_EQ(executarLinha({"chaves", "criar", "--banco", banco, primeiraLoterica(banco)}, saida, erros), 0)
            << erros;
        // The notice of the upgrade goes to the error stream, so standard output still has nothing
        // but the key.
        EXPECT_EQ(saida.size(), caracteresDaChave + 1) << saida;
        EXPECT_NE(erros.find(banco + " atualizado para a versão " + std::to_string(versaoEsquema) + " do esquema"),
                  std::string::npos)
            << erros;
        EXPECT_EQ(teste::versaoDoBanco(banco), versaoEsquema);
        // The same summary as before the command: the upgrade may add to the schema but not alter
        // the pools.
        EXPECT_EQ(teste::resumo(*carregarDoArquivo(banco)), antes);
        Banco b(banco, Banco::Modo::leitura);
        saida.pop_back();
        EXPECT_TRUE(conferirChave(b, primeiraLoterica(banco), saida));
        // With version 4 the second shop's key survives the upgrade. With 1 to 3 it was already
        // gone, and the upgrade must not bring it back.
        EXPECT_EQ(conferirChave(b, segunda, chaveDaSegunda), guardaChaves) << "the upgrade lost a key";
    }
}

// The commands as the operator types them: what each writes where, and its status.
TEST_F(ChavesEmArquivo, OsComandosDoOperador)
{
    const std::string banco = copia("comandos.db");
    const std::string loterica = primeiraLoterica(banco);
    std::string saida, erros;

    ASSERT_EQ(executarLinha({"chaves", "listar", "--banco", banco}, saida, erros), 0) << erros;
    EXPECT_EQ(saida, "0 lotéricas com chave\n");

    ASSERT_EQ(executarLinha({"chaves", "criar", "--banco", banco, loterica}, saida, erros), 0) << erros;
    // Cut by length and then compared with the whole output, which proves that nothing precedes or
    // follows the key. The text naming the shop is on the error stream.
    const std::string primeira = saida.substr(0, caracteresDaChave);
    EXPECT_EQ(saida, primeira + "\n");
    EXPECT_NE(erros.find("chave da lotérica " + loterica), std::string::npos) << erros;

    ASSERT_EQ(executarLinha({"chaves", "listar", "--banco", banco}, saida, erros), 0) << erros;
    EXPECT_TRUE(saida.starts_with(loterica + "  criada em ")) << saida;
    // One shop is written in the singular, while the empty list above says "0 lotéricas".
    EXPECT_TRUE(saida.ends_with(" UTC\n1 lotérica com chave\n")) << saida;
    EXPECT_EQ(saida.find(primeira), std::string::npos) << saida;

    ASSERT_EQ(executarLinha({"chaves", "trocar", "--banco", banco, loterica}, saida, erros), 0) << erros;
    const std::string segunda = saida.substr(0, caracteresDaChave);
    EXPECT_EQ(saida, segunda + "\n");
    EXPECT_NE(segunda, primeira);
    {
        // The connection lives only inside this block, so it is closed before the next command
        // writes to the same file.
        Banco b(banco, Banco::Modo::leitura);
        EXPECT_FALSE(conferirChave(b, loterica, primeira));
        EXPECT_TRUE(conferirChave(b, loterica, segunda));
    }

    ASSERT_EQ(executarLinha({"chaves", "revogar", "--banco", banco, loterica}, saida, erros), 0) << erros;
    // Revoking has no key to hand over, so here the confirmation itself goes to standard output.
    EXPECT_EQ(saida, "chave da lotérica " + loterica + " revogada\n");
    {
        Banco b(banco, Banco::Modo::leitura);
        EXPECT_FALSE(conferirChave(b, loterica, segunda));
    }

    // Refused: status 1, the reason, nothing on standard output.
    const std::pair<std::vector<std::string>, std::string> recusas[] = {
        {{"chaves", "revogar", "--banco", banco, loterica}, "erro: a lotérica \"" + loterica + "\" não tem chave\n"},
        {{"chaves", "criar", "--banco", banco, "999999"}, "erro: lotérica desconhecida: \"999999\"\n"},
        {{"chaves", "criar", "--banco", *pasta_ / "nao-existe.db", loterica},
         "erro: o arquivo " + *pasta_ / "nao-existe.db" + " não existe (crie-o com gerar-demo)\n"},
    };
    for (const auto& [args, motivo] : recusas) {
        EXPECT_EQ(executarLinha(args, saida, erros), 1) << testing::PrintToString(args);
        EXPECT_EQ(saida, "") << testing::PrintToString(args);
        EXPECT_EQ(erros, motivo) << testing::PrintToString(args);
    }
    // SQLite can create a file that it is asked to open. A mistyped path must end in the error
    // above and not leave an empty store behind.
    EXPECT_FALSE(std::filesystem::exists(*pasta_ / "nao-existe.db"));
}

}  // namespace
