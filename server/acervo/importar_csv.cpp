#include "server/acervo/importar_csv.h"

#include "server/acervo/escrita_bolao.h"
#include "server/acervo/esquema.h"
#include "server/acervo/leitura_adiante.h"
#include "server/acervo/linhas_dos_boloes.h"
#include "server/base/formato.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unordered_set>

namespace servidor {

namespace {

// The shops, read once under the write lock: nobody changes them
// meanwhile, and a lookup in memory costs nothing beside one in SQLite. A
// removed shop is kept for the rankings only: it takes no new pool.
std::unordered_set<std::string> lotericasAtivas(Banco& b)
{
    std::unordered_set<std::string> lotericas;
    Instrucao st = b.preparar("SELECT codigo FROM loterica WHERE removida = 0");
    while (st.passo())
        lotericas.emplace(st.vista(0));
    return lotericas;
}

struct Importacao final {
    Importacao(Banco& b, std::optional<std::int64_t> bytes)
        : lotericas(lotericasAtivas(b)), escrita(b, concursoAtual(b), bytes),
          linhaDoBolao(escrita.primeiroNovo(), escrita.convemSemIndice() ? escrita.menorId() : escrita.primeiroNovo())
    {
        if (escrita.convemSemIndice())
            escrita.deixarOIndice();
    }

    std::unordered_set<std::string> lotericas;
    EscritaDeBoloes escrita;
    // A second line for a pool this file has already written is a mistake
    // in the file, not a replacement.
    LinhasDosBoloes linhaDoBolao;
    RelatorioImportacao relatorio;

    // On the reader's thread: the shops do not change while the import holds the lock.
    void conferir(LinhaLida& lida) const
    {
        const LinhaCsv* l = std::get_if<LinhaCsv>(&lida.conteudo);
        if (l && !lotericas.contains(l->loterica))
            lida.conteudo = Erro{"lotérica desconhecida: " + citarCampo(l->loterica)};
    }

    void gravar(std::int64_t numero, const LinhaCsv& l)
    {
        const EscritaDeBoloes::Gravado g = escrita.gravar(l);
        if (g.novo) {
            linhaDoBolao.anotar(g.id, l.codigo ? numero : 0);
            ++relatorio.importados;
            return;
        }
        // The line names a pool already in the contest.
        if (const std::int64_t antes = linhaDoBolao.linha(g.id); antes != 0) {
            relatorio.rejeitadas.push_back({numero, "o bolão " + citarCampo(*l.codigo) + " da lotérica "
                                                        + citarCampo(l.loterica) + " já veio na linha "
                                                        + std::to_string(antes)});
            return;
        }
        linhaDoBolao.anotar(g.id, numero);
        if (g.igual) {
            ++relatorio.inalterados;
            return;
        }
        escrita.substituir(g.id, l);
        ++relatorio.importados;
        ++relatorio.substituidos;
    }
};

// PRAGMA foreign_keys = OFF for as long as it lives; it only takes outside a transaction.
struct ChavesDesligadas final {
    explicit ChavesDesligadas(Banco& b) : banco(b) { banco.executar("PRAGMA foreign_keys = OFF"); }
    ~ChavesDesligadas() { sqlite3_exec(banco.nativo(), "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr); }
    ChavesDesligadas(const ChavesDesligadas&) = delete;
    ChavesDesligadas& operator=(const ChavesDesligadas&) = delete;
    Banco& banco;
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
        Importacao im(banco, tamanho);
        im.relatorio.esquemaAtualizado = atualizado;
        LeituraAdiante adiante(leitor, [&im](LinhaLida& l) { im.conferir(l); });
        for (auto lote = adiante.proximas(); !lote.empty(); lote = adiante.proximas()) {
            im.escrita.antesDoLote(lote.size());
            for (const LinhaLida& lida : lote) {
                linha = lida.numero;
                if (const Erro* e = std::get_if<Erro>(&lida.conteudo))
                    im.relatorio.rejeitadas.push_back({linha, e->motivo});
                else
                    im.gravar(linha, std::get<LinhaCsv>(lida.conteudo));
            }
        }
        linha = 0;
        im.escrita.terminar();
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
    return t + ", " + contagem(std::int64_t(r.rejeitadas.size()), "linha rejeitada", "linhas rejeitadas");
}

}  // namespace servidor
