#include "server/acervo/boloes_da_loterica.h"

#include "server/acervo/escrita_bolao.h"
#include "server/acervo/esquema.h"
#include "server/acervo/leitura_adiante.h"
#include "server/acervo/linhas_dos_boloes.h"
#include "server/acervo/ler_csv.h"
#include "server/base/formato.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_set>

namespace servidor {

namespace {

// What a pool holds that a line can say, codes aside.
using Conteudo = std::tuple<std::int64_t, int, int, Mascara>;

Conteudo conteudoDe(const LinhaCsv& l)
{
    return {l.precoCota, l.cotas, l.disponiveis, comTriplos(l.jogos)};
}

struct Lotericas final {
    std::unordered_set<std::string> ativas;
    std::unordered_set<std::string> removidas;

    explicit Lotericas(Banco& b)
    {
        Instrucao st = b.preparar("SELECT codigo, removida FROM loterica");
        while (st.passo())
            (st.inteiro(1) ? removidas : ativas).emplace(st.vista(0));
    }

    // Why a pool cannot be the shop's, if it cannot.
    std::optional<std::string> recusar(const std::string& codigo) const
    {
        if (ativas.contains(codigo))
            return std::nullopt;
        return (removidas.contains(codigo) ? "lotérica removida: " : "lotérica desconhecida: ") + citarCampo(codigo);
    }
};

// The pools of one shop without a code, by what they hold: a line without a
// code keeps one of these when it says the same.
using SemCodigo = std::map<Conteudo, std::vector<std::int64_t>>;

class Substituicao final {
public:
    // `bytes`: what is left of the file, when known.
    Substituicao(Banco& b, std::optional<std::string> so, std::optional<std::int64_t> bytes)
        : banco_(b), lotericas_(b), concurso_(concursoAtual(b)), so_(std::move(so)), escrita_(b, concurso_, bytes),
          mantidos_(escrita_.primeiroNovo(), escrita_.convemSemIndice() ? escrita_.menorId() : escrita_.primeiroNovo())
    {
        relatorio_.concurso = concurso_;
        if (so_) {
            if (const auto motivo = lotericas_.recusar(*so_))
                throw Recusa(*motivo);
            daLoterica(*so_);
        }
        if (escrita_.convemSemIndice()) {
            // Every shop's pools without a code, read through the index while
            // it is there, each kind last id first as daLoterica() has them.
            Instrucao st = banco_.preparar(
                "SELECT loterica, id, preco_cota, cotas, cotas_disponiveis, mascara FROM bolao "
                "WHERE concurso = ?1 AND codigo_bolao IS NULL");
            st.ligar(1, concurso_);
            while (st.passo())
                if (!nomeadas_.contains(st.texto(0)))
                    semCodigoLidos_[st.texto(0)]
                                   [{st.inteiro(2), int(st.inteiro(3)), int(st.inteiro(4)), Mascara(st.inteiro(5))}]
                                       .push_back(st.inteiro(1));
            for (auto& [loterica, porConteudo] : semCodigoLidos_)
                for (auto& [conteudo, ids] : porConteudo)
                    std::sort(ids.begin(), ids.end(), std::greater<>());
            lidosTodos_ = true;
            escrita_.deixarOIndice();
        }
    }

    // On the reader's thread: the shops do not change while this holds the lock.
    void conferir(LinhaLida& lida) const
    {
        const LinhaCsv* l = std::get_if<LinhaCsv>(&lida.conteudo);
        if (!l)
            return;
        if (so_ && l->loterica != *so_)
            lida.conteudo = Erro{"bolão de outra lotérica: " + citarCampo(l->loterica) + " (este arquivo é só da "
                                 + citarCampo(*so_) + ")"};
        else if (const auto motivo = lotericas_.recusar(l->loterica))
            lida.conteudo = Erro{*motivo};
    }

    void gravar(std::int64_t numero, const LinhaCsv& l)
    {
        SemCodigo& semCodigo = daLoterica(l.loterica);
        if (!l.codigo) {
            auto it = semCodigo.find(conteudoDe(l));
            if (it != semCodigo.end() && !it->second.empty()) {
                manter(it->second.back(), numero);
                it->second.pop_back();
                ++relatorio_.inalterados;
                return;
            }
        }
        const EscritaDeBoloes::Gravado g = escrita_.gravar(l);
        if (g.novo) {
            manter(g.id, numero);
            ++relatorio_.novos;
            return;
        }
        if (const std::int64_t antes = mantidos_.linha(g.id); antes != 0) {
            rejeitar(numero, "o bolão " + citarCampo(*l.codigo) + " da lotérica " + citarCampo(l.loterica)
                                 + " já veio na linha " + std::to_string(antes));
            return;
        }
        manter(g.id, numero);
        if (g.igual) {
            ++relatorio_.inalterados;
            return;
        }
        escrita_.substituir(g.id, l);
        ++relatorio_.substituidos;
    }

    void antesDoLote(std::size_t linhas) { escrita_.antesDoLote(linhas); }

    void rejeitar(std::int64_t numero, std::string motivo)
    {
        relatorio_.rejeitadas.push_back({numero, std::move(motivo)});
    }

    // What the file left out of the lists of the shops it named, through
    // the index, built again first if it was dropped.
    void retirarOResto()
    {
        escrita_.terminar();
        Instrucao ids = banco_.preparar("SELECT id FROM bolao WHERE concurso = ?1 AND loterica = ?2");
        Instrucao retirar = banco_.preparar("DELETE FROM bolao WHERE id = ?1");
        for (const auto& [loterica, semCodigo] : nomeadas_) {
            std::vector<std::int64_t> fora;
            ids.ligar(1, concurso_).ligar(2, loterica);
            while (ids.passo())
                if (mantidos_.linha(ids.inteiro(0)) == 0)
                    fora.push_back(ids.inteiro(0));
            ids.reiniciar();
            for (const std::int64_t id : fora)
                retirar.ligar(1, id).executar();
            relatorio_.retirados += int(fora.size());
        }
        relatorio_.lotericas = int(nomeadas_.size());
    }

    RelatorioSubstituicao& relatorio() { return relatorio_; }

private:
    void manter(std::int64_t id, std::int64_t numero) { mantidos_.anotar(id, numero); }

    // Read the first time the shop is named, unless all were read first. A
    // shop's lines usually come in runs: the last one is tried first.
    SemCodigo& daLoterica(const std::string& loterica)
    {
        if (ultima_ != nomeadas_.end() && ultima_->first == loterica)
            return ultima_->second;
        const auto [it, nova] = nomeadas_.try_emplace(loterica);
        ultima_ = it;
        if (nova && lidosTodos_) {
            if (const auto lido = semCodigoLidos_.find(loterica); lido != semCodigoLidos_.end())
                it->second = std::move(lido->second);
        } else if (nova) {
            Instrucao st = banco_.preparar("SELECT id, preco_cota, cotas, cotas_disponiveis, mascara FROM bolao "
                                           "WHERE concurso = ?1 AND loterica = ?2 AND codigo_bolao IS NULL "
                                           "ORDER BY id DESC");
            st.ligar(1, concurso_).ligar(2, loterica);
            while (st.passo())
                it->second[{st.inteiro(1), int(st.inteiro(2)), int(st.inteiro(3)), Mascara(st.inteiro(4))}].push_back(
                    st.inteiro(0));
        }
        return it->second;
    }

    Banco& banco_;
    Lotericas lotericas_;
    int concurso_;
    std::optional<std::string> so_;
    EscritaDeBoloes escrita_;
    std::map<std::string, SemCodigo> nomeadas_;
    std::map<std::string, SemCodigo>::iterator ultima_ = nomeadas_.end();
    bool lidosTodos_ = false;
    std::map<std::string, SemCodigo> semCodigoLidos_;  // of the shops not named yet, once all are read
    LinhasDosBoloes mantidos_;                         // the line that keeps each pool
    RelatorioSubstituicao relatorio_;
};

RelatorioSubstituicao substituir(Banco& banco, std::optional<std::string> so, std::istream& csv)
{
    RelatorioSubstituicao falhou;
    try {
        const std::optional<std::int64_t> bytes = bytesAdiante(csv);
        LeitorCsv leitor(csv, true);
        atualizarEsquema(banco);
        Transacao t(banco, Transacao::Tipo::escrita);
        Substituicao s(banco, std::move(so), bytes);
        {
            LeituraAdiante adiante(leitor, [&s](LinhaLida& l) { s.conferir(l); });
            for (auto lote = adiante.proximas(); !lote.empty(); lote = adiante.proximas()) {
                s.antesDoLote(lote.size());
                for (const LinhaLida& lida : lote) {
                    if (const Erro* e = std::get_if<Erro>(&lida.conteudo))
                        s.rejeitar(lida.numero, e->motivo);
                    else
                        s.gravar(lida.numero, std::get<LinhaCsv>(lida.conteudo));
                }
            }
        }
        if (!s.relatorio().rejeitadas.empty()) {
            falhou.rejeitadas = std::move(s.relatorio().rejeitadas);
            return falhou;  // rolled back
        }
        s.retirarOResto();
        t.confirmar();
        return s.relatorio();
    } catch (const ErroCsv& e) {
        falhou.rejeitadas.push_back({e.linha(), e.what()});
        return falhou;
    }
}

std::optional<int> atualSeHouver(Banco& banco)
{
    Instrucao st = banco.preparar("SELECT numero FROM concurso WHERE atual = 1");
    return st.passo() ? std::optional<int>(int(st.inteiro(0))) : std::nullopt;
}

void exigirLoterica(Banco& banco, const std::string& loterica)
{
    Instrucao st = banco.preparar("SELECT 1 FROM loterica WHERE codigo = ?1");
    st.ligar(1, loterica);
    if (!st.passo())
        throw Recusa("lotérica desconhecida: " + citarCampo(loterica));
}

std::string centavosComoTexto(std::int64_t centavos)
{
    const std::string c = std::to_string(centavos % 100);
    return std::to_string(centavos / 100) + "," + (c.size() == 1 ? "0" : "") + c;
}

}  // namespace

RelatorioSubstituicao substituirBoloes(Banco& banco, std::istream& csv)
{
    return substituir(banco, std::nullopt, csv);
}

RelatorioSubstituicao substituirBoloesDaLoterica(Banco& banco, const std::string& loterica, std::istream& csv)
{
    return substituir(banco, loterica, csv);
}

std::string resumoDaSubstituicao(const RelatorioSubstituicao& r)
{
    return "concurso " + std::to_string(r.concurso) + ", " + contagem(r.lotericas, "lotérica", "lotéricas") + ": "
           + contagem(r.novos, "bolão novo", "bolões novos") + ", "
           + contagem(r.substituidos, "substituído", "substituídos") + ", "
           + contagem(r.inalterados, "já estava no banco", "já estavam no banco") + ", "
           + contagem(r.retirados, "retirado", "retirados");
}

std::string retirarBoloesDaLoterica(Banco& banco, const std::string& loterica)
{
    atualizarEsquema(banco);
    Transacao t(banco, Transacao::Tipo::escrita);
    exigirLoterica(banco, loterica);
    const int concurso = concursoAtual(banco);
    banco.preparar("DELETE FROM bolao WHERE concurso = ?1 AND loterica = ?2")
        .ligar(1, concurso)
        .ligar(2, loterica)
        .executar();
    const std::int64_t n = banco.mudancas();
    t.confirmar();
    const std::string de = " da lotérica " + citarCampo(loterica) + " no concurso " + std::to_string(concurso);
    return n == 0 ? "nenhum bolão" + de + ": nada mudou" : contagem(n, "bolão retirado", "bolões retirados") + de;
}

std::string retirarBolao(Banco& banco, const std::string& loterica, const std::string& codigoBolao)
{
    atualizarEsquema(banco);
    Transacao t(banco, Transacao::Tipo::escrita);
    exigirLoterica(banco, loterica);
    const int concurso = concursoAtual(banco);
    banco.preparar("DELETE FROM bolao WHERE concurso = ?1 AND loterica = ?2 AND codigo_bolao = ?3")
        .ligar(1, concurso)
        .ligar(2, loterica)
        .ligar(3, codigoBolao)
        .executar();
    const std::string qual = "o bolão " + citarCampo(codigoBolao) + " da lotérica " + citarCampo(loterica);
    if (banco.mudancas() == 0)
        throw Recusa(qual + " não está no concurso atual, o " + std::to_string(concurso));
    t.confirmar();
    return qual + " foi retirado do concurso " + std::to_string(concurso);
}

void escreverBoloesDaLoterica(Banco& banco, const std::string& loterica, std::ostream& saida)
{
    std::optional<Transacao> leitura;
    if (!banco.emTransacao())
        leitura.emplace(banco, Transacao::Tipo::leitura);
    exigirLoterica(banco, loterica);
    const std::optional<int> concurso = atualSeHouver(banco);
    saida << "codigo_loterica;codigo_bolao;preco_cota;cotas;cotas_disponiveis";
    for (int j = 1; j <= jogosPorConcurso; ++j)
        saida << ";j" << j;
    saida << "\n";
    if (!concurso)
        return;
    Instrucao st = banco.preparar("SELECT coalesce(codigo_bolao, ''), preco_cota, cotas, cotas_disponiveis, j1, j2, "
                                  "j3, j4, j5, j6, j7, j8, j9, j10, j11, j12, j13, j14 FROM bolao "
                                  "WHERE concurso = ?1 AND loterica = ?2 ORDER BY id");
    st.ligar(1, *concurso).ligar(2, loterica);
    while (st.passo()) {
        saida << loterica << ';' << st.vista(0) << ';' << centavosComoTexto(st.inteiro(1)) << ';' << st.inteiro(2)
              << ';' << st.inteiro(3);
        for (int j = 0; j < jogosPorConcurso; ++j)
            saida << ';' << st.vista(4 + j);
        saida << '\n';
    }
}

}  // namespace servidor
