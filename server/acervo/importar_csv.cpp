#include "server/acervo/importar_csv.h"

#include "server/acervo/codigos_em_memoria.h"
#include "server/acervo/escrita_bolao.h"
#include "server/acervo/esquema.h"
#include "server/acervo/leitura_adiante.h"
#include "server/base/formato.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace servidor {

namespace {

// What the importer writes and compares: the store's own form of a line.
struct Gravacao final {
    // The shops, read once under the write lock: nobody changes them
    // meanwhile, and a lookup in memory costs nothing beside one in SQLite.
    std::unordered_set<std::string> lotericas;
    Instrucao procurar;
    Instrucao inserir;
    Instrucao substituir;

    explicit Gravacao(Banco& b)
        : procurar(b.preparar("SELECT id, preco_cota, cotas, cotas_disponiveis, mascara FROM bolao "
                              "WHERE concurso = ?1 AND loterica = ?2 AND codigo_bolao = ?3")),
          inserir(b.preparar((std::string(inserirBolao) + " ON CONFLICT (concurso, loterica, codigo_bolao) DO NOTHING")
                                 .c_str())),
          substituir(b.preparar(substituirBolao))
    {
        // A removed shop is kept for the rankings only: it takes no new pool.
        Instrucao st = b.preparar("SELECT codigo FROM loterica WHERE removida = 0");
        while (st.passo())
            lotericas.emplace(st.vista(0));
    }

    bool lotericaExiste(const std::string& codigo) const { return lotericas.contains(codigo); }
};

// The line of this file that wrote each pool, by id. The pools it adds take
// the ids after the store's last one, in a row: those are kept by place,
// four bytes each, the others (replaced pools, lines past 2³²) by id.
class LinhasDosBoloes final {
public:
    explicit LinhasDosBoloes(std::int64_t primeiroNovo) : primeiroNovo_(primeiroNovo) {}
    std::int64_t primeiro() const { return primeiroNovo_; }

    void anotar(std::int64_t id, std::int64_t linha)
    {
        if (id == primeiroNovo_ + std::int64_t(novos_.size()) && linha <= std::numeric_limits<std::uint32_t>::max())
            novos_.push_back(std::uint32_t(linha));
        else
            outros_.emplace(id, linha);
    }

    // 0 when the file has not written the pool.
    std::int64_t linha(std::int64_t id) const
    {
        if (id >= primeiroNovo_ && id - primeiroNovo_ < std::int64_t(novos_.size()))
            return novos_[std::size_t(id - primeiroNovo_)];
        const auto it = outros_.find(id);
        return it == outros_.end() ? 0 : it->second;
    }

private:
    std::int64_t primeiroNovo_;
    std::vector<std::uint32_t> novos_;  // 0 for a pool without a code: no line can name it again
    std::unordered_map<std::int64_t, std::int64_t> outros_;
};

std::int64_t maiorId(Banco& b)
{
    Instrucao st = b.preparar("SELECT max(id) FROM bolao");
    return st.passo() ? st.inteiro(0) : 0;
}

std::int64_t menorId(Banco& b)
{
    Instrucao st = b.preparar("SELECT min(id) FROM bolao");
    return st.passo() && !st.nulo(0) ? st.inteiro(0) : 1;
}

struct Importacao final {
    explicit Importacao(Banco& b)
        : banco(b), g(b), concurso(concursoAtual(b)), linhaDoBolao(maiorId(b) + 1),
          boloesAntes(linhaDoBolao.primeiro() - menorId(b))
    {
    }

    Banco& banco;
    Gravacao g;
    int concurso;
    // A second line for a pool this file has already written is a mistake
    // in the file, not a replacement.
    LinhasDosBoloes linhaDoBolao;
    // About as many pools as the store held before: its ids' span.
    std::int64_t boloesAntes;
    std::int64_t novos = 0;
    RelatorioImportacao relatorio;

    // While the import writes without the index on the codes: what stands
    // in for it, and the writes that do without it.
    struct SemIndice final {
        CodigosEmMemoria codigos;
        Instrucao inserir;
        Instrucao ler;
    };
    std::optional<SemIndice> semIndice;

    // On the reader's thread: the shops do not change while the import holds the lock.
    void conferir(LinhaLida& lida) const
    {
        const LinhaCsv* l = std::get_if<LinhaCsv>(&lida.conteudo);
        if (l && !g.lotericaExiste(l->loterica))
            lida.conteudo = Erro{"lotérica desconhecida: " + citarCampo(l->loterica)};
    }

    void gravar(std::int64_t numero, const LinhaCsv& l)
    {
        if (semIndice) {
            gravarSemIndice(numero, l);
            return;
        }
        // A pool with a code is written at once, unless the contest has it
        // already: one look-up in the index for a new pool, not two. The
        // line outlives the step: its texts are not copied.
        g.inserir.ligar(1, concurso).ligarConstante(2, l.loterica);
        if (l.codigo)
            g.inserir.ligarConstante(3, *l.codigo);
        else
            g.inserir.ligarNulo(3);
        ligarValoresDoBolao(g.inserir, l);
        g.inserir.executar();
        if (banco.mudancas() == 0) {
            g.procurar.ligar(1, concurso).ligarConstante(2, l.loterica).ligarConstante(3, *l.codigo);
            if (!g.procurar.passo()) {
                g.procurar.reiniciar();
                throw ErroBanco(banco.caminho() + ": o bolão " + citarCampo(*l.codigo)
                                + " não foi gravado nem encontrado");
            }
            const std::int64_t id = g.procurar.inteiro(0);
            const bool igual = g.procurar.inteiro(1) == l.precoCota && g.procurar.inteiro(2) == l.cotas
                && g.procurar.inteiro(3) == l.disponiveis
                && Mascara(g.procurar.inteiro(4)) == comTriplos(l.jogos);
            g.procurar.reiniciar();
            jaNoConcurso(numero, l, id, igual);
            return;
        }
        acrescentado(numero, l);
    }

    // A file of about as many pools as the store holds, or more, is
    // written without the index, which is built again at the end: sorting
    // every entry once costs less than putting each pool in its place,
    // and that grows with the index. Its work is done meanwhile in memory.
    // Before anything else is written, so that dropping the index needs no
    // journal of its own beside the store's.
    void talvezSemIndice(std::optional<std::int64_t> bytes)
    {
        if (!bytes || *bytes / bytesPorLinha < std::max<std::int64_t>(boloesAntes, minimoSemIndice))
            return;
        CodigosEmMemoria codigos(linhaDoBolao.primeiro() - boloesAntes);
        Instrucao st = banco.preparar(
            "SELECT id, loterica, codigo_bolao FROM bolao WHERE concurso = ?1 AND codigo_bolao IS NOT NULL");
        st.ligar(1, concurso);
        while (st.passo()) {
            if (!codigos.cabe(st.inteiro(0)))
                return;  // ids too far apart: the index stays
            codigos.acrescentar(CodigosEmMemoria::hash(st.vista(1), st.vista(2)), st.inteiro(0));
        }
        apagarIndiceDosCodigos(banco);
        semIndice.emplace(SemIndice{
            std::move(codigos),
            banco.preparar(inserirBolao),
            banco.preparar("SELECT loterica, codigo_bolao, preco_cota, cotas, cotas_disponiveis, mascara FROM bolao "
                           "WHERE id = ?1")});
    }

    // The index back, with every pool written so far.
    void voltarAoIndice()
    {
        if (!semIndice)
            return;
        semIndice.reset();
        criarIndiceDosCodigos(banco);
    }

private:
    // Fewer pools than this are written through the index whatever the store holds.
    static constexpr std::int64_t minimoSemIndice = 256;
    // About what a line with a code takes, two prices and the 14 matches.
    static constexpr std::int64_t bytesPorLinha = 64;

    void gravarSemIndice(std::int64_t numero, const LinhaCsv& l)
    {
        std::uint32_t hash = 0;
        if (l.codigo) {
            hash = CodigosEmMemoria::hash(l.loterica, *l.codigo);
            bool igual = false;
            const auto id = semIndice->codigos.procurar(hash, [&](std::int64_t id) {
                Instrucao& ler = semIndice->ler;
                ler.ligar(1, id);
                const bool achou = ler.passo() && ler.vista(0) == l.loterica && ler.vista(1) == *l.codigo;
                igual = achou && ler.inteiro(2) == l.precoCota && ler.inteiro(3) == l.cotas
                    && ler.inteiro(4) == l.disponiveis && Mascara(ler.inteiro(5)) == comTriplos(l.jogos);
                ler.reiniciar();
                return achou;
            });
            if (id) {
                jaNoConcurso(numero, l, *id, igual);
                return;
            }
        }
        Instrucao& inserir = semIndice->inserir;
        inserir.ligar(1, concurso).ligarConstante(2, l.loterica);
        if (l.codigo)
            inserir.ligarConstante(3, *l.codigo);
        else
            inserir.ligarNulo(3);
        ligarValoresDoBolao(inserir, l);
        inserir.executar();
        const std::int64_t id = banco.ultimoId();
        acrescentado(numero, l);
        if (!l.codigo)
            return;
        if (semIndice->codigos.cabe(id))
            semIndice->codigos.acrescentar(hash, id);
        else
            voltarAoIndice();
    }

    void acrescentado(std::int64_t numero, const LinhaCsv& l)
    {
        linhaDoBolao.anotar(banco.ultimoId(), l.codigo ? numero : 0);
        ++novos;
        ++relatorio.importados;
    }

    // The line names a pool already in the contest, `igual` to it or not.
    void jaNoConcurso(std::int64_t numero, const LinhaCsv& l, std::int64_t id, bool igual)
    {
        if (const std::int64_t antes = linhaDoBolao.linha(id); antes != 0) {
            relatorio.rejeitadas.push_back({numero, "o bolão " + citarCampo(*l.codigo) + " da lotérica "
                                                        + citarCampo(l.loterica) + " já veio na linha "
                                                        + std::to_string(antes)});
            return;
        }
        linhaDoBolao.anotar(id, numero);
        if (igual) {
            ++relatorio.inalterados;
            return;
        }
        g.substituir.ligar(1, id);
        ligarValoresDoBolao(g.substituir, l);
        g.substituir.executar();
        ++relatorio.importados;
        ++relatorio.substituidos;
    }
};

// What is left to read of the stream, when it can say.
std::optional<std::int64_t> bytesAdiante(std::istream& csv)
{
    const auto aqui = csv.tellg();
    if (aqui < 0 || !csv.seekg(0, std::ios::end)) {
        csv.clear();
        return std::nullopt;
    }
    const auto fim = csv.tellg();
    csv.seekg(aqui);
    if (fim < aqui || !csv)
        return std::nullopt;
    return std::int64_t(fim - aqui);
}

// PRAGMA foreign_keys = OFF for as long as it lives; it only takes outside a transaction.
struct ChavesDesligadas final {
    explicit ChavesDesligadas(Banco& b) : banco(b) { banco.executar("PRAGMA foreign_keys = OFF"); }
    ~ChavesDesligadas() { sqlite3_exec(banco.nativo(), "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr); }
    ChavesDesligadas(const ChavesDesligadas&) = delete;
    ChavesDesligadas& operator=(const ChavesDesligadas&) = delete;
    Banco& banco;
};

// SQLite's page cache, grown as the import goes so that it holds the whole
// pool-code index: a new pool lands at a random place of it, and once the
// index outgrows the cache nearly every pool reads a page back from the
// file and writes another one out. The table itself only grows at its end
// and needs no room. A small import keeps SQLite's usual 2 MB, and pages
// take memory only as they are used.
class CacheDoIndice final {
public:
    explicit CacheDoIndice(Banco& b) : banco_(b) {}
    ~CacheDoIndice()
    {
        if (kib_ != padrao)
            sqlite3_exec(banco_.nativo(), "PRAGMA cache_size = -2000", nullptr, nullptr, nullptr);
    }
    CacheDoIndice(const CacheDoIndice&) = delete;
    CacheDoIndice& operator=(const CacheDoIndice&) = delete;

    // For an index of `boloes` entries.
    void ajustar(std::int64_t boloes)
    {
        const std::int64_t preciso = std::min(maximo, boloes * bytesPorBolao / 1024);
        if (preciso <= kib_)
            return;
        kib_ = std::min(maximo, preciso + preciso / 4);
        banco_.executar(("PRAGMA cache_size = -" + std::to_string(kib_)).c_str());
    }

private:
    static constexpr std::int64_t padrao = 2000;       // KiB, SQLite's own
    static constexpr std::int64_t maximo = 1 << 19;    // KiB: the index of some 16 million pools
    static constexpr std::int64_t bytesPorBolao = 32;  // of the index, pages not quite full
    Banco& banco_;
    std::int64_t kib_ = padrao;
};

}  // namespace

RelatorioImportacao importarCsv(Banco& banco, std::istream& csv, const std::string& nome)
{
    std::int64_t linha = 0;
    try {
        // Each failure below leaves the store as it was: nothing is
        // written before the header is read and the store checked.
        const std::optional<std::int64_t> tamanho = bytesAdiante(csv);
        LeitorCsv leitor(csv);
        verificarIntegridade(banco);
        const bool atualizado = atualizarEsquema(banco);
        // Each line's shop is looked up before it is written, and the
        // contest is the current one: SQLite's own look-ups of both, row by
        // row, would only do it again.
        const ChavesDesligadas chaves(banco);
        Transacao t(banco, Transacao::Tipo::escrita);
        Importacao im(banco);
        im.relatorio.esquemaAtualizado = atualizado;
        im.talvezSemIndice(tamanho);
        CacheDoIndice cache(banco);
        const std::int64_t jaNoBanco = im.linhaDoBolao.primeiro() - 1;
        LeituraAdiante adiante(leitor, [&im](LinhaLida& l) { im.conferir(l); });
        for (auto lote = adiante.proximas(); !lote.empty(); lote = adiante.proximas()) {
            if (!im.semIndice)
                cache.ajustar(jaNoBanco + im.novos + std::int64_t(lote.size()));
            for (const LinhaLida& lida : lote) {
                linha = lida.numero;
                if (const Erro* e = std::get_if<Erro>(&lida.conteudo))
                    im.relatorio.rejeitadas.push_back({linha, e->motivo});
                else
                    im.gravar(linha, std::get<LinhaCsv>(lida.conteudo));
            }
        }
        linha = 0;
        im.voltarAoIndice();
        t.confirmar();
        return im.relatorio;
    } catch (const ErroCsv& e) {
        throw ErroBanco(nome + ":" + std::to_string(e.linha()) + ": " + e.what() + "; nada foi importado");
    } catch (const ErroBanco& e) {
        const std::string onde = linha > 0 ? nome + ":" + std::to_string(linha) : nome;
        throw ErroBanco(onde + ": nada foi importado: " + e.what(), e.codigo());
    }
}

RelatorioImportacao importarArquivo(const std::string& banco, const std::string& arquivo,
                                    std::chrono::milliseconds espera)
{
    std::error_code erro;
    if (std::filesystem::is_directory(arquivo, erro))
        throw ErroBanco("não foi possível ler " + arquivo + ": é uma pasta");
    std::ifstream csv(arquivo, std::ios::binary);
    if (!csv)
        throw ErroBanco("não foi possível ler " + arquivo + ": " + std::strerror(errno));
    if (!std::filesystem::exists(banco))
        throw ErroBanco("o arquivo " + banco + " não existe (crie-o com gerar-demo)");
    Banco b(banco, Banco::Modo::escrita, espera);
    return importarCsv(b, csv, arquivo);
}

std::string resumoDaImportacao(const RelatorioImportacao& r)
{
    std::string t = contagem(r.importados, "bolão importado", "bolões importados");
    if (r.substituidos > 0)
        t += " (" + contagem(r.substituidos, "substituído", "substituídos") + ")";
    if (r.inalterados > 0)
        t += ", " + contagem(r.inalterados, "já estava no banco", "já estavam no banco");
    return t + ", "
        + contagem(std::int64_t(r.rejeitadas.size()), "linha rejeitada", "linhas rejeitadas");
}

}  // namespace servidor
