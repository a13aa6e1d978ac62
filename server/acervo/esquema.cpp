#include "server/acervo/esquema.h"

#include "server/busca/mascara.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <thread>

namespace servidor {

namespace {

constexpr const char* tabelas = R"sql(
CREATE TABLE concurso (
    numero INTEGER PRIMARY KEY,
    -- 1 for the contest on sale now, 0 for those already played
    atual INTEGER NOT NULL DEFAULT 0 CHECK (atual IN (0, 1))
);
CREATE UNIQUE INDEX concurso_so_um_atual ON concurso (atual) WHERE atual = 1;

CREATE TABLE jogo (
    concurso INTEGER NOT NULL REFERENCES concurso (numero),
    ordem INTEGER NOT NULL CHECK (ordem BETWEEN 1 AND 14),
    time1 TEXT NOT NULL,
    time2 TEXT NOT NULL,
    -- the public's share per column, in tenths of a percent
    pct1 INTEGER NOT NULL CHECK (pct1 BETWEEN 0 AND 1000),
    pctx INTEGER NOT NULL CHECK (pctx BETWEEN 0 AND 1000),
    pct2 INTEGER NOT NULL CHECK (pct2 BETWEEN 0 AND 1000),
    -- NULL until the match is played, or when it is annulled
    resultado TEXT CHECK (resultado = '1' OR resultado = 'X' OR resultado = '2'),
    PRIMARY KEY (concurso, ordem)
);

CREATE TABLE loterica (
    codigo TEXT PRIMARY KEY,
    nome TEXT NOT NULL,
    endereco TEXT NOT NULL,
    cidade TEXT NOT NULL,
    uf TEXT NOT NULL,
    telefone TEXT NOT NULL,
    removida INTEGER NOT NULL DEFAULT 0 CHECK (removida IN (0, 1))
);
)sql";

// 1 for a shop removed while it had pools in played contests: they keep it
// in the rankings, nothing else shows it.
constexpr const char* colunaRemovida =
    "ALTER TABLE loterica ADD COLUMN removida INTEGER NOT NULL DEFAULT 0 CHECK (removida IN (0, 1))";

constexpr const char* textosDasColunas[] = {"1", "X", "2", "1X", "12", "X2", "1X2"};

// `mascaraGerada`: the mask as versions 2 and 3 keep it, computed by
// SQLite from the texts; from version 5 on the server writes it.
std::string tabelaBolao(const std::string& nome, bool mascaraGerada)
{
    std::string sql = "CREATE TABLE " + nome + R"sql( (
    id INTEGER PRIMARY KEY,
    concurso INTEGER NOT NULL REFERENCES concurso (numero),
    loterica TEXT NOT NULL REFERENCES loterica (codigo),
    preco_cota INTEGER NOT NULL CHECK (preco_cota > 0), -- centavos
    cotas INTEGER NOT NULL CHECK (cotas > 0),
    cotas_disponiveis INTEGER NOT NULL CHECK (cotas_disponiveis BETWEEN 0 AND cotas),
    -- the shop's own code for the pool, when it gave one: with the shop's
    -- code it names the pool, so that importing the pool again replaces it
    codigo_bolao TEXT)sql";
    // j1 to j14: the columns that the pool plays in each match, as text for
    // whoever reads the table; the server writes them with the mask, from
    // the same line, and reads only the mask.
    for (int j = 1; j <= jogosPorConcurso; ++j)
        sql += ",\n    j" + std::to_string(j) + " TEXT";
    // What the server reads: the same columns as one integer, ready for the
    // search, so that loading a pool costs no parsing. Computed by SQLite
    // it cost a third of an import; the load refuses a mask that no texts
    // could give.
    sql += mascaraGerada ? ",\n    mascara INTEGER NOT NULL GENERATED ALWAYS AS (" + expressaoMascara() + ") STORED\n)"
                         : ",\n    mascara INTEGER NOT NULL\n)";
    return sql;
}

// Four threads sorted the index of a million pools fastest here: 0.38 s,
// against 0.45 s with two and 0.50 s with eight.
constexpr unsigned maximoDeAuxiliares = 4;

// Only a hash of each key: the key itself is shown once, when it is made.
// A shop deleted takes its key with it.
constexpr const char* tabelaChaves = R"sql(
CREATE TABLE chave_publicacao (
    loterica TEXT PRIMARY KEY REFERENCES loterica (codigo) ON DELETE CASCADE,
    hash TEXT NOT NULL CHECK (length(hash) = 64), -- BLAKE2b-256, in hex
    criada INTEGER NOT NULL -- seconds since 1970, UTC
);
)sql";

constexpr const char* indiceBolao = "CREATE UNIQUE INDEX bolao_por_codigo ON bolao (concurso, loterica, codigo_bolao)";

void marcarVersao(Banco& banco, int versao)
{
    banco.executar(("PRAGMA user_version = " + std::to_string(versao)).c_str());
}

std::string colunasComuns()
{
    std::string t = "id, concurso, loterica, preco_cota, cotas, cotas_disponiveis";
    for (int j = 1; j <= jogosPorConcurso; ++j)
        t += ", j" + std::to_string(j);
    return t;
}

}  // namespace

std::string expressaoMascara()
{
    std::string t;
    for (int j = 0; j < jogosPorConcurso; ++j) {
        t += std::string(j ? " + " : "") + "CASE j" + std::to_string(j + 1);
        for (const char* texto : textosDasColunas) {
            const Mascara m = comTriplos(noJogo(*lerColunas(texto), j));
            t += std::string(" WHEN '") + texto + "' THEN " + std::to_string(m);
        }
        t += " END";
    }
    return t;
}

void criarEsquema(Banco& banco)
{
    Transacao t(banco, Transacao::Tipo::escrita);
    banco.executar(tabelas);
    banco.executar(tabelaBolao("bolao", false).c_str());
    banco.executar(indiceBolao);
    banco.executar(tabelaChaves);
    marcarVersao(banco, versaoEsquema);
    t.confirmar();
}

// Those that this program reads and brings up to date.
constexpr int versoes[] = {versaoSemMascara, versaoSemRemocao, versaoSemChaves, 4, versaoEsquema};

int verificarEsquema(Banco& banco)
{
    Instrucao st = banco.preparar("PRAGMA user_version");
    const int versao = st.passo() ? int(st.inteiro(0)) : 0;
    if (versao > versaoEsquema)
        throw ErroBanco(banco.caminho() + " foi feito por uma versão mais nova do quinvara-servidor (esquema "
                        + std::to_string(versao) + "; esta lê até o " + std::to_string(versaoEsquema) + ")");
    if (std::find(std::begin(versoes), std::end(versoes), versao) == std::end(versoes))
        throw ErroBanco(banco.caminho() + " não é um banco do quinvara-servidor (versão de esquema "
                        + std::to_string(versao) + " em vez de " + std::to_string(versaoEsquema) + ")");
    return versao;
}

namespace {

// Steps 2 and 5 build the table anew (SQLite cannot add a stored column to
// one, nor make one plain), keeping every row and its id.
void paraVersao2(Banco& banco)
{
    banco.executar(tabelaBolao("bolao_novo", true).c_str());
    banco.executar(
        ("INSERT INTO bolao_novo (" + colunasComuns() + ") SELECT " + colunasComuns() + " FROM bolao").c_str());
    banco.executar("DROP TABLE bolao");
    banco.executar("ALTER TABLE bolao_novo RENAME TO bolao");
    banco.executar(indiceBolao);
    marcarVersao(banco, 2);
}

void paraVersao3(Banco& banco)
{
    banco.executar(colunaRemovida);
    marcarVersao(banco, 3);
}

void paraVersao4(Banco& banco)
{
    banco.executar(tabelaChaves);
    marcarVersao(banco, 4);
}

// The mask as SQLite computed it is the one the server writes.
void paraVersao5(Banco& banco)
{
    const std::string colunas = colunasComuns() + ", codigo_bolao, mascara";
    banco.executar(tabelaBolao("bolao_novo", false).c_str());
    banco.executar(("INSERT INTO bolao_novo (" + colunas + ") SELECT " + colunas + " FROM bolao").c_str());
    banco.executar("DROP TABLE bolao");
    banco.executar("ALTER TABLE bolao_novo RENAME TO bolao");
    criarIndiceDosCodigos(banco);
    marcarVersao(banco, 5);
}

}  // namespace

bool atualizarEsquema(Banco& banco)
{
    if (verificarEsquema(banco) == versaoEsquema)
        return false;
    // A table built anew has its keys checked once at the end instead of row by row.
    banco.executar("PRAGMA foreign_keys = OFF");
    bool atualizado = false;
    try {
        Transacao t(banco, Transacao::Tipo::escrita);
        // Under the lock: another command may have done it meanwhile.
        const int versao = verificarEsquema(banco);
        if (versao < versaoEsquema) {
            if (versao < 2)
                paraVersao2(banco);
            if (versao < 3)
                paraVersao3(banco);
            if (versao < 4)
                paraVersao4(banco);
            paraVersao5(banco);
            if (banco.preparar("PRAGMA foreign_key_check").passo())
                throw ErroBanco(banco.caminho() + " tem bolões de concurso ou lotérica que não existem");
            t.confirmar();
            atualizado = true;
        }
    } catch (...) {
        banco.executar("PRAGMA foreign_keys = ON");
        throw;
    }
    banco.executar("PRAGMA foreign_keys = ON");
    return atualizado;
}

void apagarIndiceDosCodigos(Banco& banco)
{
    banco.executar("DROP INDEX bolao_por_codigo");
}

void criarIndiceDosCodigos(Banco& banco)
{
    // SQLite sorts the entries first, in parts that worker threads sort side by side.
    const unsigned auxiliares = std::clamp(std::thread::hardware_concurrency(), 1u, maximoDeAuxiliares);
    banco.executar(("PRAGMA threads = " + std::to_string(auxiliares)).c_str());
    struct SemAuxiliares final {
        Banco& b;
        ~SemAuxiliares() { sqlite3_exec(b.nativo(), "PRAGMA threads = 0", nullptr, nullptr, nullptr); }
    } depois{banco};
    banco.executar(indiceBolao);
}

int concursoAtual(Banco& banco)
{
    Instrucao st = banco.preparar("SELECT numero FROM concurso WHERE atual = 1");
    if (!st.passo())
        throw ErroBanco(banco.caminho() + " não tem concurso atual");
    return int(st.inteiro(0));
}

}  // namespace servidor
