#include "server/esquema.h"

#include <string>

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
    telefone TEXT NOT NULL
);
)sql";

std::string tabelaBolao()
{
    std::string sql = R"sql(
CREATE TABLE bolao (
    id INTEGER PRIMARY KEY,
    concurso INTEGER NOT NULL REFERENCES concurso (numero),
    loterica TEXT NOT NULL REFERENCES loterica (codigo),
    preco_cota INTEGER NOT NULL CHECK (preco_cota > 0), -- centavos
    cotas INTEGER NOT NULL CHECK (cotas > 0),
    cotas_disponiveis INTEGER NOT NULL CHECK (cotas_disponiveis BETWEEN 0 AND cotas))sql";
    // j1 to j14: the columns that the pool plays in each match. Not "IN (...)":
    // SQLite builds a temporary table for that on every insert.
    for (int j = 1; j <= 14; ++j) {
        const std::string c = "j" + std::to_string(j);
        sql += ",\n    " + c + " TEXT NOT NULL CHECK (";
        const char* separador = "";
        for (const char* valor : {"1", "X", "2", "1X", "12", "X2", "1X2"}) {
            sql += separador + c + " = '" + valor + "'";
            separador = " OR ";
        }
        sql += ")";
    }
    sql += R"sql(
);
CREATE INDEX bolao_por_concurso ON bolao (concurso, loterica);
)sql";
    return sql;
}

}  // namespace

void criarEsquema(Banco& banco)
{
    banco.executar("BEGIN");
    banco.executar(tabelas);
    banco.executar(tabelaBolao().c_str());
    banco.executar(("PRAGMA user_version = " + std::to_string(versaoEsquema)).c_str());
    banco.executar("COMMIT");
}

void verificarEsquema(Banco& banco)
{
    Instrucao versao = banco.preparar("PRAGMA user_version");
    if (!versao.passo() || versao.inteiro(0) != versaoEsquema)
        throw ErroBanco("o banco não é um banco do quinvara-servidor (versão de esquema "
                        + std::to_string(versaoEsquema) + ")");
}

}  // namespace servidor
