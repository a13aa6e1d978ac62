// Every bad input of the season's commands: the reason, naming the file and
// the line, on standard error; nothing on standard output; exit 1; and the
// store byte for byte as it was.

#include "tests/server/apoio_banco.h"
#include "tests/server/temporada_apoio.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using teste::PastaDeTeste;

// "{F}" stands for the store, "{A}" for the file of the case.
std::string trocar(std::string t, const std::string& banco, const std::string& arquivo)
{
    // The search starts again from the beginning after each replacement, so every occurrence is
    // replaced, but a value must not contain its own mark or the loop would never end.
    for (const auto& [marca, valor] : {std::pair<std::string, std::string>{"{F}", banco}, {"{A}", arquivo}})
        for (std::size_t i; (i = t.find(marca)) != std::string::npos;)
            t.replace(i, marca.size(), valor);
    return t;
}

// The sample contest with line `linha` (1 to 14) given as `texto`, or left out when empty.
std::string jogosCom(int linha, const std::string& texto)
{
    std::string t = "ordem;time1;time2;pct1;pctx;pct2\n";
    // A `linha` of 0 matches no game and gives the full 14 rows, which is how the case with 15
    // games gets its base. With 14 and an empty text, the file stops at game 13.
    for (int j = 1; j <= 14; ++j)
        if (j != linha)
            t += std::to_string(j) + ";Casa " + std::to_string(j) + ";Fora " + std::to_string(j) + ";45;30;25\n";
        else if (!texto.empty())
            t += texto + "\n";
    return t;
}

// Six columns. The sample rows end in a semicolon because telefone is empty, which is accepted but
// still counts as a field; "500;Nome;Rua" is refused as 3 fields instead of 6.
const std::string cabecalhoLotericas = "codigo;nome;endereco;cidade;uf;telefone\n";
// The two literals join into one header line of 19 columns, five for the pool and fourteen for its
// games. A sample row must therefore carry fourteen picks after the first five values; the last
// one is reported as j14.
const std::string cabecalhoBoloes = "codigo_loterica;codigo_bolao;preco_cota;cotas;cotas_disponiveis;j1;j2;j3;j4;j5;"
                                    "j6;j7;j8;j9;j10;j11;j12;j13;j14\n";

// One refused command. The test expands the marks in `argumentos` and `erros` at run time, since
// the paths are only known once the suite's folder exists.
struct Caso final {
    const char* nome;
    std::vector<std::string> argumentos;  // with {F} and {A}
    // Written out for each case, even when the command takes no file; it is then empty and no
    // argument names it.
    std::string arquivo;                  // what {A} holds
    // The whole of standard error, compared exactly, so a changed word, an extra line or a missing
    // line break fails the case.
    std::string erros;                    // with {F} and {A}
};

// The store's last contest is 7, so 8 is an acceptable number and the refusal has to come from the
// file's contents.
const std::vector<std::string> abrir8 = {"concurso", "abrir", "--banco", "{F}", "8", "{A}"};
const std::vector<std::string> percentuais = {"concurso", "percentuais", "--banco", "{F}", "{A}"};
const std::vector<std::string> lotericas = {"lotericas", "importar", "--banco", "{F}", "{A}"};
// Needs a file with the header of the pools, `cabecalhoBoloes`, unless the header itself is what
// the case gets wrong.
const std::vector<std::string> substituir = {"importar", "--banco", "{F}", "--substituir", "{A}"};

// The expected text when a single line is at fault: naLinha(6, "time1 vazio") gives "{A}:6: time1
// vazio" and then the closing line that nothing was written. Cases that expect further lines, such
// as the count of games, spell out their text in full.
std::string naLinha(int linha, const std::string& motivo)
{
    return "{A}:" + std::to_string(linha) + ": " + motivo + "\nerro: {A}: nada foi gravado\n";
}

// One character past the limit of 40 for a team's name.
const std::string longo(41, 'x');
// A quoted value is cut after 40 characters and marked with three dots, so the 41 of `longo` show
// as 40. The same cut applies to a shop's name of 61 characters, while a code of 21 or a telephone
// of 31 is quoted whole.
const std::string citadoLongo = "\"" + std::string(40, 'x') + "...\"";
// Follows the quoted value in each refusal of a percentage. Several of those cases keep a sum that
// would pass, so that only the field can be to blame: 0, 101 and 0 add up to 101, and 50, 51 and
// -1 to 100. The sum has its own cases just outside the limits, 45 + 30 + 23,9 = 98,9 and 45 +
// 30.1 + 26 = 101,1; a point is read as a comma and printed back as one.
const std::string faixa = " (de 0 a 100, com no máximo uma casa decimal)";

// The texts depend on the season that montarTemporada builds: its last contest is 7, and shop 100
// has one pool there. All bad lines are reported in one run, in file order, before the count of
// games. A bad team or percentage still leaves its game counted, but an invalid or repeated
// `ordem`, or a wrong number of fields, does not, so "13 jogos em vez de 14" follows. The
// constants used here must stay above the table, because objects at namespace scope in one file
// are initialised from top to bottom.
const Caso casos[] = {
    // Opening a contest.
    {"número igual ao último",
     {"concurso", "abrir", "--banco", "{F}", "7", "{A}"},
     teste::jogosCsv(),
     "erro: {A}: nada foi gravado: o concurso 7 não está acima do último do banco, o 7\n"},
    {"número abaixo do último",
     {"concurso", "abrir", "--banco", "{F}", "3", "{A}"},
     teste::jogosCsv(),
     "erro: {A}: nada foi gravado: o concurso 3 não está acima do último do banco, o 7\n"},
    {"13 jogos", abrir8, jogosCom(14, ""),
     "{A}: 13 jogos em vez de 14 (falta o jogo 14)\nerro: {A}: nada foi gravado\n"},
    {"15 jogos", abrir8, jogosCom(0, "") + "15;Casa 15;Fora 15;45;30;25\n",
     naLinha(16, "ordem inválida: \"15\" (de 1 a 14)")},
    {"ordem repetida", abrir8, jogosCom(3, "2;Outra;Outro;45;30;25"),
     "{A}:4: o jogo 2 já veio na linha 3\n{A}: 13 jogos em vez de 14 (falta o jogo 3)\nerro: {A}: nada foi gravado\n"},
    {"ordem que não é número", abrir8, jogosCom(3, "três;Casa;Fora;45;30;25"),
     "{A}:4: ordem inválida: \"três\" (de 1 a 14)\n{A}: 13 jogos em vez de 14 (falta o jogo 3)\n"
     "erro: {A}: nada foi gravado\n"},
    {"time vazio", abrir8, jogosCom(5, "5;;Fora 5;45;30;25"), naLinha(6, "time1 vazio")},
    {"time longo demais", abrir8, jogosCom(5, "5;Casa 5;" + longo + ";45;30;25"),
     naLinha(6, "time2 com mais de 40 caracteres: " + citadoLongo)},
    {"time com controle", abrir8, jogosCom(5, "5;Casa\x01 5;Fora 5;45;30;25"),
     naLinha(6, "time1 com caracteres de controle ou que não são UTF-8: \"Casa? 5\"")},
    {"time com controle C1", abrir8, jogosCom(5, "5;Casa\xc2\x85;Fora 5;45;30;25"),
     naLinha(6, "time1 com caracteres de controle ou que não são UTF-8: \"Casa\xc2\x85\"")},
    {"time que não é UTF-8", abrir8, jogosCom(5, "5;Casa;Fora \xff;45;30;25"),
     naLinha(6, "time2 com caracteres de controle ou que não são UTF-8: \"Fora \xff\"")},
    {"percentual que não é número", abrir8, jogosCom(2, "2;Casa;Fora;abc;30;25"),
     naLinha(3, "pct1 inválido: \"abc\"" + faixa)},
    {"percentual com duas casas", abrir8, jogosCom(2, "2;Casa;Fora;45,55;30;24,45"),
     naLinha(3, "pct1 inválido: \"45,55\"" + faixa)},
    {"percentual acima de 100", abrir8, jogosCom(2, "2;Casa;Fora;0;101;0"),
     naLinha(3, "pctx inválido: \"101\"" + faixa)},
    {"percentual negativo", abrir8, jogosCom(2, "2;Casa;Fora;50;51;-1"), naLinha(3, "pct2 inválido: \"-1\"" + faixa)},
    {"percentual com espaço dentro", abrir8, jogosCom(2, "2;Casa;Fora;4 5;30;25"),
     naLinha(3, "pct1 inválido: \"4 5\"" + faixa)},
    {"percentual vazio", abrir8, jogosCom(2, "2;Casa;Fora;;30;25"), naLinha(3, "pct1 inválido: \"\"" + faixa)},
    {"soma 110", abrir8, jogosCom(2, "2;Casa;Fora;50;30;30"),
     naLinha(3, "os percentuais somam 110 % (devem somar 100 %, de 99 a 101)")},
    {"soma 98,9", abrir8, jogosCom(2, "2;Casa;Fora;45;30;23,9"),
     naLinha(3, "os percentuais somam 98,9 % (devem somar 100 %, de 99 a 101)")},
    {"soma 101,1", abrir8, jogosCom(2, "2;Casa;Fora;45;30.1;26"),
     naLinha(3, "os percentuais somam 101,1 % (devem somar 100 %, de 99 a 101)")},
    {"linha com campos a menos", abrir8, jogosCom(5, "5;Casa 5"),
     "{A}:6: 2 campos em vez de 6\n{A}: 13 jogos em vez de 14 (falta o jogo 5)\nerro: {A}: nada foi gravado\n"},
    {"só pct1 no cabeçalho", abrir8, "ordem;time1;time2;pct1\n1;A;B;50\n",
     naLinha(1, "pct1, pctx e pct2 vêm juntos no cabeçalho, ou nenhum deles")},
    {"coluna desconhecida", abrir8, "ordem;time1;time2;estadio\n",
     naLinha(1, "coluna desconhecida no cabeçalho: \"estadio\"")},
    {"falta time2", abrir8, "ordem;time1\n1;A\n", naLinha(1, "falta a coluna time2 no cabeçalho")},
    {"arquivo vazio", abrir8, "", naLinha(1, "arquivo vazio: falta o cabeçalho")},
    {"três linhas ruins de uma vez", abrir8,
     "ordem;time1;time2;pct1;pctx;pct2\n1;;B;45;30;25\n2;A;B;45;30;25\n2;A;B;45;30;25\n3;A;B;90;30;25\n",
     "{A}:2: time1 vazio\n{A}:4: o jogo 2 já veio na linha 3\n"
     "{A}:5: os percentuais somam 145 % (devem somar 100 %, de 99 a 101)\n"
     "{A}: 3 jogos em vez de 14 (faltam os jogos 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14)\nerro: {A}: nada foi gravado\n"},

    // The shares during the week.
    {"percentuais: jogo 15", percentuais, "ordem;pct1;pctx;pct2\n15;40;30;30\n",
     naLinha(2, "ordem inválida: \"15\" (de 1 a 14)")},
    {"percentuais: jogo repetido", percentuais, "ordem;pct1;pctx;pct2\n4;40;30;30\n4;41;30;29\n",
     naLinha(3, "o jogo 4 já veio na linha 2")},
    {"percentuais: soma", percentuais, "ordem;pct1;pctx;pct2\n4;40;30;20\n",
     naLinha(2, "os percentuais somam 90 % (devem somar 100 %, de 99 a 101)")},
    {"percentuais: uma casa a mais", percentuais, "ordem;pct1;pctx;pct2\n4;40;30;30,05\n",
     naLinha(2, "pct2 inválido: \"30,05\"" + faixa)},
    {"percentuais: falta pct2", percentuais, "ordem;pct1;pctx\n", naLinha(1, "falta a coluna pct2 no cabeçalho")},
    {"percentuais: com os times", percentuais, "ordem;time1;pct1;pctx;pct2\n",
     naLinha(1, "coluna desconhecida no cabeçalho: \"time1\"")},

    // The results.
    {"resultados: 13",
     {"concurso", "resultado", "--banco", "{F}", "6", "1111111111111"},
     "",
     "erro: nada foi gravado: resultados inválidos: \"1111111111111\" (14 caracteres, um por jogo na ordem: 1, X, 2, "
     "ou - para um jogo anulado)\n"},
    {"resultados: 15",
     {"concurso", "resultado", "--banco", "{F}", "6", "111111111111111"},
     "",
     "erro: nada foi gravado: resultados inválidos: \"111111111111111\" (14 caracteres, um por jogo na ordem: 1, X, "
     "2, ou - para um jogo anulado)\n"},
    {"resultados: outra letra",
     {"concurso", "resultado", "--banco", "{F}", "6", "1X2Y1X21X21X21"},
     "",
     "erro: nada foi gravado: resultados inválidos: \"1X2Y1X21X21X21\" (14 caracteres, um por jogo na ordem: 1, X, "
     "2, ou - para um jogo anulado)\n"},
    {"resultados: concurso que não há",
     {"concurso", "resultado", "--banco", "{F}", "99", "11111111111111"},
     "",
     "erro: nada foi gravado: o concurso 99 não existe no banco\n"},

    // The shops.
    {"lotérica: código com espaço", lotericas, cabecalhoLotericas + "5 0;Nome;Rua;Recife;PE;\n",
     naLinha(2, "codigo inválido: \"5 0\" (letras, algarismos, - ou _)")},
    {"lotérica: código com barra", lotericas, cabecalhoLotericas + "5/0;Nome;Rua;Recife;PE;\n",
     naLinha(2, "codigo inválido: \"5/0\" (letras, algarismos, - ou _)")},
    {"lotérica: código longo", lotericas, cabecalhoLotericas + std::string(21, '9') + ";Nome;Rua;Recife;PE;\n",
     naLinha(2, "codigo com mais de 20 caracteres: \"" + std::string(21, '9') + "\"")},
    {"lotérica: código vazio", lotericas, cabecalhoLotericas + ";Nome;Rua;Recife;PE;\n", naLinha(2, "codigo vazio")},
    {"lotérica: nome vazio", lotericas, cabecalhoLotericas + "500;;Rua;Recife;PE;\n", naLinha(2, "nome vazio")},
    {"lotérica: nome longo", lotericas, cabecalhoLotericas + "500;" + std::string(61, 'n') + ";Rua;Recife;PE;\n",
     naLinha(2, "nome com mais de 60 caracteres: \"" + std::string(40, 'n') + "...\"")},
    {"lotérica: endereço vazio", lotericas, cabecalhoLotericas + "500;Nome;;Recife;PE;\n",
     naLinha(2, "endereco vazio")},
    {"lotérica: cidade com controle", lotericas, cabecalhoLotericas + "500;Nome;Rua;Re\x1b[2Jcife;PE;\n",
     naLinha(2, "cidade com caracteres de controle ou que não são UTF-8: \"Re?[2Jcife\"")},
    {"lotérica: uf que não há", lotericas, cabecalhoLotericas + "500;Nome;Rua;Recife;XX;\n",
     naLinha(2, "uf inválida: \"XX\" (a sigla de um estado, como SP)")},
    {"lotérica: telefone longo", lotericas,
     cabecalhoLotericas + "500;Nome;Rua;Recife;PE;" + std::string(31, '9') + "\n",
     naLinha(2, "telefone com mais de 30 caracteres: \"" + std::string(31, '9') + "\"")},
    {"lotérica: código repetido", lotericas, cabecalhoLotericas + "500;Nome;Rua;Recife;PE;\n500;Outro;Rua;Natal;RN;\n",
     naLinha(3, "a lotérica \"500\" já veio na linha 2")},
    {"lotérica: campos a menos", lotericas, cabecalhoLotericas + "500;Nome;Rua\n", naLinha(2, "3 campos em vez de 6")},
    {"lotérica: falta uf", lotericas, "codigo;nome;endereco;cidade;telefone\n",
     naLinha(1, "falta a coluna uf no cabeçalho")},
    {"lotérica: a ruim entre boas", lotericas,
     cabecalhoLotericas + "500;Nome;Rua;Recife;PE;\n501;Nome;Rua;Recife;P;\n502;Nome;Rua;Recife;SP;\n",
     naLinha(3, "uf inválida: \"P\" (a sigla de um estado, como SP)")},
    {"remover: desconhecida",
     {"lotericas", "remover", "--banco", "{F}", "999"},
     "",
     "erro: nada foi gravado: lotérica \"999\" desconhecida\n"},
    {"remover: com bolões atuais",
     {"lotericas", "remover", "--banco", "{F}", "100"},
     "",
     "erro: nada foi gravado: a lotérica \"100\" tem 1 bolão no concurso atual, o 7: retire-os antes (boloes "
     "retirar) ou use --com-boloes\n"},

    // The pools.
    {"retirar: lotérica desconhecida",
     {"boloes", "retirar", "--banco", "{F}", "999"},
     "",
     "erro: nada foi gravado: lotérica desconhecida: \"999\"\n"},
    {"retirar: bolão que não há",
     {"boloes", "retirar", "--banco", "{F}", "100", "P1"},
     "",
     "erro: nada foi gravado: o bolão \"P1\" da lotérica \"100\" não está no concurso atual, o 7\n"},
    {"substituir: lotérica desconhecida", substituir, cabecalhoBoloes + "999;X;10;10;5;1;1;1;1;1;1;1;1;1;1;1;1;1;1\n",
     naLinha(2, "lotérica desconhecida: \"999\"")},
    {"substituir: jogo inválido", substituir,
     cabecalhoBoloes + "100;A1;10;10;5;1;1;1;1;1;1;1;1;1;1;1;1;1;1\n100;A2;10;10;5;1;1;1;1;1;1;1;1;1;1;1;1;1;3\n",
     naLinha(3, "j14 inválido: \"3\"")},
    {"substituir: cabeçalho", substituir, "codigo_loterica;preco_cota\n",
     naLinha(1, "falta a coluna cotas no cabeçalho")},
    {"substituir: bolão repetido", substituir,
     cabecalhoBoloes + "100;A1;10;10;5;1;1;1;1;1;1;1;1;1;1;1;1;1;1\n100;A1;10;10;4;1;1;1;1;1;1;1;1;1;1;1;1;1;1\n",
     naLinha(3, "o bolão \"A1\" da lotérica \"100\" já veio na linha 2")},

    // The copy.
    {"copiar sobre o próprio banco",
     {"copiar", "--banco", "{F}", "{F}"},
     "",
     "erro: nada foi copiado: {F} é o próprio banco: a cópia vai para outro arquivo\n"},
};

// Builds the season once for the whole suite, as the tests only need copies of the finished store.
// They share one folder, so each test uses file names of its own.
class Recusas : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder must exist before the season is built inside it.
        pasta_ = std::make_unique<PastaDeTeste>("recusas");
        limpo_ = teste::montarTemporada(pasta_->caminho().string());
    }
    // Destroys the folder object when the suite ends instead of leaving it to the destruction of
    // statics at program exit.
    static void TearDownTestSuite() { pasta_.reset(); }
    static inline std::unique_ptr<PastaDeTeste> pasta_;
    // Path of the clean store. Tests copy it and never run a command on it; a write here would
    // change the starting point of every later case.
    static inline std::string limpo_;
};

TEST_F(Recusas, CadaEntradaRuimDizPorQueENaoGravaNada)
{
    const std::string banco = *pasta_ / "caso.db";
    const std::string arquivo = *pasta_ / "entrada.csv";
    // Read once, because the clean store does not change: each case's copy is compared with these
    // same bytes.
    const std::string bytes = teste::lerArquivo(limpo_);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The same caso.db is used again for each case, so the copy must overwrite; copy_file
        // would otherwise throw from the second case on. It also keeps a case that did write from
        // spoiling the next one.
        std::filesystem::copy_file(limpo_, banco, std::filesystem::copy_options::overwrite_existing);
        teste::gravarArquivo(arquivo, c.arquivo);
        std::vector<std::string> argumentos;
        // Arguments without a mark pass through unchanged.
        for (const std::string& a : c.argumentos)
            argumentos.push_back(trocar(a, banco, arquivo));
        const teste::Saida s = teste::rodar(argumentos);
        EXPECT_EQ(s.codigo, 1);
        // The paths go into the expected text just as they went into the arguments, so the message
        // must name the file exactly as the command received it.
        EXPECT_EQ(s.erros, trocar(c.erros, banco, arquivo));
        EXPECT_EQ(s.saida, "");
        // A plain comparison keeps a failure from printing two binary stores.
        EXPECT_TRUE(teste::lerArquivo(banco) == bytes) << "the store changed";
        // SQLite keeps these files beside the database during a write. One left behind would point
        // to a change that was not finished or closed, even with the store's own bytes intact.
        for (const char* resto : {"-journal", "-wal"})
            EXPECT_FALSE(std::filesystem::exists(banco + resto)) << resto;
    }
}

// Each command on a store that is not there, or is damaged: refused before
// anything is written, saying so.
TEST_F(Recusas, BancoQueFaltaOuDanificado)
{
    const std::string arquivo = *pasta_ / "bom.csv";
    const std::string destino = *pasta_ / "copia.db";
    // Commands run against both the damaged store and the missing one. `destino` is written in
    // directly, not through a mark, as the copy's target is the same for both.
    const struct {
        std::vector<std::string> argumentos;  // {F} the store, {A} the file
        std::string conteudo;
        // Picks the expected opening of the message: commands that read an input file name it
        // before saying that nothing was written.
        bool comArquivo;
    } comandos[] = {
        {{"concurso", "percentuais", "--banco", "{F}", "{A}"}, "ordem;pct1;pctx;pct2\n1;40;30;30\n", true},
        {{"concurso", "resultado", "--banco", "{F}", "6", "22222222222222"}, "", false},
        {{"lotericas", "importar", "--banco", "{F}", "{A}"}, cabecalhoLotericas + "500;Nova;Rua;Recife;PE;\n", true},
        {{"lotericas", "remover", "--banco", "{F}", "400"}, "", false},
        {{"boloes", "retirar", "--banco", "{F}", "100", "A1"}, "", false},
        {{"importar", "--substituir", "--banco", "{F}", "{A}"}, cabecalhoBoloes, true},
        {{"concurso", "abrir", "--banco", "{F}", "8", "{A}"}, teste::jogosCsv(), true},
        {{"copiar", "--banco", "{F}", destino}, "", false},
    };
    const std::string danificado = *pasta_ / "danificado.db";
    std::filesystem::copy_file(limpo_, danificado, std::filesystem::copy_options::overwrite_existing);
    // Puts zeros over the first 4096 bytes of the page that paginaDe finds for loterica and leaves
    // the rest of the file alone, so the damage is one for quick_check to report.
    teste::escreverNaPagina(danificado, teste::paginaDe(danificado, "loterica"), 0, std::string(4096, '\0'));
    // Taken after the damage, since the commands must leave the store as they found it, damaged or
    // not.
    const std::string bytes = teste::lerArquivo(danificado);
    // Only a path: nothing creates this file, and the checks below make sure that no command does
    // either.
    const std::string falta = *pasta_ / "falta.db";
    for (const auto& c : comandos) {
        // Reads two arguments, so each entry needs at least two. With --substituir placed second,
        // the trace for importar shows which form of the command ran.
        SCOPED_TRACE(c.argumentos[0] + " " + c.argumentos[1]);
        teste::gravarArquivo(arquivo, c.conteudo);
        const bool copiar = c.argumentos[0] == "copiar";
        // For example, concurso percentuais expects "erro: {A}: nada foi gravado: ", lotericas
        // remover the same without the file, and copiar says "copiado" instead.
        const std::string antes = copiar         ? "erro: nada foi copiado: "
                                  : c.comArquivo ? "erro: {A}: nada foi gravado: "
                                                 : "erro: nada foi gravado: ";
        // The damaged store is not copied again for each command; the comparison of bytes after
        // each run shows that the next one still meets the same damage.
        for (const std::string& banco : {danificado, falta}) {
            // Without a store, it makes one: see the commands' own tests.
            if (banco == falta && c.argumentos[1] == "abrir")
                continue;
            std::vector<std::string> argumentos;
            for (const std::string& a : c.argumentos)
                argumentos.push_back(trocar(a, banco, arquivo));
            const teste::Saida s = teste::rodar(argumentos);
            EXPECT_EQ(s.codigo, 1);
            EXPECT_EQ(s.saida, "");
            if (banco == falta) {
                // The hint on how to create a store is left out for copiar, whose message ends
                // after "não existe".
                EXPECT_EQ(s.erros, trocar(antes, banco, arquivo) + "o arquivo " + falta + " não existe"
                                       + (copiar ? "" : " (crie-o com concurso abrir ou gerar-demo)") + "\n");
                // Opening a database with SQLite's default flags creates a missing file, so a
                // refusal alone does not prove that none was made. An empty one left here would
                // also change what the next command finds.
                EXPECT_FALSE(std::filesystem::exists(falta));
            } else {
                // Only the start and the end are fixed; between them, inside the parentheses,
                // comes what quick_check reported, whose wording is not this test's concern.
                EXPECT_TRUE(
                    s.erros.starts_with(trocar(antes, banco, arquivo) + danificado + " está danificado (quick_check: "))
                    << s.erros;
                EXPECT_TRUE(s.erros.ends_with("); recrie-o com gerar-demo ou restaure uma cópia\n")) << s.erros;
                EXPECT_TRUE(teste::lerArquivo(danificado) == bytes) << "the damaged store was written";
            }
        }
        // Checked after each command and not just after copiar, so a copy begun from a damaged or
        // missing store must not leave its target behind, even in part.
        EXPECT_FALSE(std::filesystem::exists(destino));
    }
    // Nothing of a copy left behind beside where it was to go.
    for (const auto& e : std::filesystem::directory_iterator(pasta_->caminho()))
        EXPECT_EQ(e.path().filename().string().find(".novo-"), std::string::npos) << e.path();
}

}  // namespace
