#include "server/acervo/escrita_bolao.h"

#include "server/acervo/esquema.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>

namespace servidor {

namespace {

// ?1 the contest, ?2 the shop, ?3 the pool's code or NULL, ?4 to ?21 the values.
constexpr const char* inserirBolao =
    "INSERT INTO bolao (concurso, loterica, codigo_bolao, preco_cota, cotas, cotas_disponiveis, j1, j2, j3, j4, j5, "
    "j6, j7, j8, j9, j10, j11, j12, j13, j14, mascara) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
    "?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21)";

// ?1 the pool's id, ?4 to ?21 the values.
constexpr const char* substituirBolao =
    "UPDATE bolao SET preco_cota = ?4, cotas = ?5, cotas_disponiveis = ?6, j1 = ?7, j2 = ?8, j3 = ?9, j4 = ?10, "
    "j5 = ?11, j6 = ?12, j7 = ?13, j8 = ?14, j9 = ?15, j10 = ?16, j11 = ?17, j12 = ?18, j13 = ?19, j14 = ?20, "
    "mascara = ?21 WHERE id = ?1";

// Fewer pools than this are written through the index whatever the store holds.
constexpr std::int64_t minimoSemIndice = 256;
// About what a line with a code takes, two prices and the 14 matches.
constexpr std::int64_t bytesPorLinha = 64;

// SQLite's page cache, grown with the index while a file is written
// through it, so that it holds the whole index: a new pool lands at a
// random place of it, and once the index outgrows the cache nearly every
// pool reads a page back from the file and writes another one out. The
// table itself only grows at its end and needs no room. A small file keeps
// SQLite's usual 2 MB, and pages take memory only as they are used.
constexpr std::int64_t cachePadrao = 2000;          // KiB, SQLite's own
constexpr std::int64_t cacheMaximo = 1 << 19;       // KiB: the index of some 16 million pools
constexpr std::int64_t bytesDoIndicePorBolao = 32;  // pages not quite full

// The text of each set of columns, as the store keeps it, by its bits: bound
// without a copy.
const std::array<std::string, 8>& textosDasColunas()
{
    static const std::array<std::string, 8> textos = [] {
        std::array<std::string, 8> t;
        for (Colunas c = 0; c < t.size(); ++c)
            t[c] = textoColunas(c);
        return t;
    }();
    return textos;
}

// ?4 to ?21: the price, the shares, the shares for sale, the 14 matches'
// texts and the mask, which the server writes beside them, from the same
// line, in the form the search reads.
void ligarValores(Instrucao& st, const LinhaCsv& l)
{
    st.ligar(4, l.precoCota).ligar(5, l.cotas).ligar(6, l.disponiveis);
    for (int j = 0; j < jogosPorConcurso; ++j)
        st.ligarConstante(7 + j, textosDasColunas()[colunasDoJogo(l.jogos, j)]);
    st.ligar(21, std::int64_t(comTriplos(l.jogos)));
}

std::int64_t umNumero(Banco& b, const char* sql, std::int64_t seNulo)
{
    Instrucao st = b.preparar(sql);
    return st.passo() && !st.nulo(0) ? st.inteiro(0) : seNulo;
}

}  // namespace

std::optional<std::int64_t> bytesAdiante(std::istream& entrada)
{
    const auto aqui = entrada.tellg();
    if (aqui < 0 || !entrada.seekg(0, std::ios::end)) {
        entrada.clear();
        return std::nullopt;
    }
    const auto fim = entrada.tellg();
    entrada.seekg(aqui);
    if (fim < aqui || !entrada)
        return std::nullopt;
    return std::int64_t(fim - aqui);
}

EscritaDeBoloes::EscritaDeBoloes(Banco& banco, int concurso, std::optional<std::int64_t> bytes)
    : banco_(banco), concurso_(concurso), primeiroNovo_(umNumero(banco, "SELECT max(id) FROM bolao", 0) + 1),
      boloesAntes_(primeiroNovo_ - umNumero(banco, "SELECT min(id) FROM bolao", 1)),
      convem_(bytes && *bytes / bytesPorLinha >= std::max(boloesAntes_ / 2, minimoSemIndice)),
      procurar_(banco.preparar("SELECT id, preco_cota, cotas, cotas_disponiveis, mascara FROM bolao "
                               "WHERE concurso = ?1 AND loterica = ?2 AND codigo_bolao = ?3")),
      inserir_(banco.preparar(
          (std::string(inserirBolao) + " ON CONFLICT (concurso, loterica, codigo_bolao) DO NOTHING").c_str())),
      substituir_(banco.preparar(substituirBolao)), cacheKib_(cachePadrao)
{}

EscritaDeBoloes::~EscritaDeBoloes()
{
    if (cacheKib_ != cachePadrao)
        sqlite3_exec(banco_.nativo(), "PRAGMA cache_size = -2000", nullptr, nullptr, nullptr);
}

void EscritaDeBoloes::deixarOIndice()
{
    CodigosEmMemoria codigos(menorId());
    Instrucao st = banco_.preparar(
        "SELECT id, loterica, codigo_bolao FROM bolao WHERE concurso = ?1 AND codigo_bolao IS NOT NULL");
    st.ligar(1, concurso_);
    while (st.passo()) {
        if (!codigos.cabe(st.inteiro(0)))
            return;  // ids too far apart: the index stays
        codigos.acrescentar(CodigosEmMemoria::hash(st.vista(1), st.vista(2)), st.inteiro(0));
    }
    apagarIndiceDosCodigos(banco_);
    semIndice_.emplace(SemIndice{
        std::move(codigos), banco_.preparar(inserirBolao),
        banco_.preparar("SELECT loterica, codigo_bolao, preco_cota, cotas, cotas_disponiveis, mascara FROM bolao "
                        "WHERE id = ?1")});
}

void EscritaDeBoloes::ligarChave(Instrucao& st, const LinhaCsv& l) const
{
    st.ligar(1, concurso_).ligarConstante(2, l.loterica);
    if (l.codigo)
        st.ligarConstante(3, *l.codigo);
    else
        st.ligarNulo(3);
}

EscritaDeBoloes::Gravado EscritaDeBoloes::gravar(const LinhaCsv& l)
{
    if (semIndice_)
        return gravarSemIndice(l);
    ligarChave(inserir_, l);
    ligarValores(inserir_, l);
    inserir_.executar();
    if (banco_.mudancas() > 0) {
        ++novos_;
        return {banco_.ultimoId(), true, false};
    }
    ligarChave(procurar_, l);
    if (!procurar_.passo()) {
        procurar_.reiniciar();
        throw ErroBanco(banco_.caminho() + ": o bolão " + citarCampo(*l.codigo) + " não foi gravado nem encontrado");
    }
    const Gravado g{procurar_.inteiro(0), false,
                    procurar_.inteiro(1) == l.precoCota && procurar_.inteiro(2) == l.cotas
                        && procurar_.inteiro(3) == l.disponiveis
                        && Mascara(procurar_.inteiro(4)) == comTriplos(l.jogos)};
    procurar_.reiniciar();
    return g;
}

EscritaDeBoloes::Gravado EscritaDeBoloes::gravarSemIndice(const LinhaCsv& l)
{
    std::uint32_t hash = 0;
    if (l.codigo) {
        hash = CodigosEmMemoria::hash(l.loterica, *l.codigo);
        bool igual = false;
        // A pool of the same hash is read back to be sure it is this one.
        const auto id = semIndice_->codigos.procurar(hash, [&](std::int64_t id) {
            Instrucao& ler = semIndice_->ler;
            ler.ligar(1, id);
            const bool achou = ler.passo() && ler.vista(0) == l.loterica && ler.vista(1) == *l.codigo;
            igual = achou && ler.inteiro(2) == l.precoCota && ler.inteiro(3) == l.cotas
                    && ler.inteiro(4) == l.disponiveis && Mascara(ler.inteiro(5)) == comTriplos(l.jogos);
            ler.reiniciar();
            return achou;
        });
        if (id)
            return {*id, false, igual};
    }
    Instrucao& inserir = semIndice_->inserir;
    ligarChave(inserir, l);
    ligarValores(inserir, l);
    inserir.executar();
    const std::int64_t id = banco_.ultimoId();
    ++novos_;
    if (l.codigo) {
        if (semIndice_->codigos.cabe(id))
            semIndice_->codigos.acrescentar(hash, id);
        else
            terminar();
    }
    return {id, true, false};
}

void EscritaDeBoloes::substituir(std::int64_t id, const LinhaCsv& l)
{
    substituir_.ligar(1, id);
    ligarValores(substituir_, l);
    substituir_.executar();
}

void EscritaDeBoloes::antesDoLote(std::size_t linhas)
{
    if (semIndice_)
        return;
    const std::int64_t boloes = primeiroNovo_ - 1 + novos_ + std::int64_t(linhas);
    const std::int64_t preciso = std::min(cacheMaximo, boloes * bytesDoIndicePorBolao / 1024);
    if (preciso <= cacheKib_)
        return;
    cacheKib_ = std::min(cacheMaximo, preciso + preciso / 4);
    banco_.executar(("PRAGMA cache_size = -" + std::to_string(cacheKib_)).c_str());
}

void EscritaDeBoloes::terminar()
{
    if (!semIndice_)
        return;
    semIndice_.reset();
    criarIndiceDosCodigos(banco_);
}

}  // namespace servidor
