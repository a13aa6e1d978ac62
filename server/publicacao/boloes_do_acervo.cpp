#include "server/publicacao/boloes_do_acervo.h"

#include "server/acervo/boloes_da_loterica.h"
#include "server/base/formato.h"

#include <sstream>
#include <streambuf>

namespace servidor {

namespace {

// The body as the transport holds it, read in place: a copy of 16 MiB for
// each publication would only cost memory.
class LeituraDoCorpo final : public std::streambuf {
public:
    explicit LeituraDoCorpo(std::string_view t)
    {
        char* inicio = const_cast<char*>(t.data());
        setg(inicio, inicio, inicio + t.size());
    }
};

}  // namespace

PublicacaoFeita BoloesDoAcervo::substituir(Banco& banco, const std::string& loterica, std::string_view csv) const
{
    // As importar does: nothing is written into a damaged store.
    verificarIntegridade(banco);
    LeituraDoCorpo corpo(csv);
    std::istream entrada(&corpo);
    RelatorioSubstituicao r = substituirBoloesDaLoterica(banco, loterica, entrada);
    PublicacaoFeita feita;
    if (!r.rejeitadas.empty()) {
        feita.resumo = "nada foi publicado: "
                       + contagem(std::int64_t(r.rejeitadas.size()), "linha rejeitada", "linhas rejeitadas");
        feita.rejeitadas = std::move(r.rejeitadas);
        return feita;
    }
    feita.aceita = true;
    feita.boloes = r.novos + r.substituidos + r.inalterados;
    feita.resumo = resumoDaSubstituicao(r);
    return feita;
}

std::string BoloesDoAcervo::retirar(Banco& banco, const std::string& loterica) const
{
    return retirarBoloesDaLoterica(banco, loterica);
}

std::string BoloesDoAcervo::escrever(Banco& banco, const std::string& loterica) const
{
    std::ostringstream saida;
    escreverBoloesDaLoterica(banco, loterica, saida);
    return std::move(saida).str();
}

}  // namespace servidor
