// The pick text as the server reads it. A refusal is one line that names
// mat; a pick holds each column once per row, written back it has the same
// codes in each group and reads as the same pick; and the scan of the
// slices lists exactly the pools that the rule accepts, with their misses.
#include "fuzz/servidor/apoio.h"
#include "server/base/aleatorio.h"
#include "server/busca/busca.h"
#include "server/busca/fatias.h"
#include "server/busca/filtro.h"

#include <algorithm>
#include <vector>

using namespace servidor;

namespace {

// Pools of every shape; 130, so that the last word of the slices is not full.
const std::vector<Mascara>& mascaras()
{
    static const std::vector<Mascara> m = [] {
        Aleatorio sorte(455);
        std::vector<Mascara> v;
        for (int i = 0; i < 130; ++i) {
            Mascara x = 0;
            for (int j = 0; j < jogosPorConcurso; ++j)
                x |= noJogo(Colunas(sorte.entre(1, 7)), j);
            v.push_back(comTriplos(x));
        }
        return v;
    }();
    return m;
}

// The groups of a text read as a pick, each group's codes sorted.
std::vector<std::vector<std::string>> grupos(std::string_view texto)
{
    std::vector<std::vector<std::string>> g(1);
    for (std::size_t i = 0; i < texto.size();) {
        if (texto.substr(i, 4) == "CRLF") {
            std::sort(g.back().begin(), g.back().end());
            g.emplace_back();
            i += 4;
        } else {
            g.back().emplace_back(texto.substr(i, 2));
            i += 2;
        }
    }
    return g;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    // Straight from libFuzzer's buffer, so that a read past the end is caught.
    const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
    const auto lido = lerPalpite(texto);
    if (const Erro* e = std::get_if<Erro>(&lido)) {
        fuzz::exigir(fuzz::motivoDeUmaLinha(e->motivo), "a refusal is one line without ';'");
        fuzz::exigir(e->motivo.starts_with("mat: "), "a refusal names mat");
        return 0;
    }
    const Palpite& palpite = std::get<Palpite>(lido);
    fuzz::exigir(fuzz::colunasUmaVez(palpite), "each column stands once in a row");
    const std::string escrito = fuzz::escrever(palpite);
    fuzz::exigir(grupos(escrito) == grupos(texto), "written back, each group has the same codes");
    const auto relido = lerPalpite(escrito);
    fuzz::exigir(!ehErro(relido) && fuzz::iguais(std::get<Palpite>(relido), palpite),
                 "written back, the pick reads the same");

    unsigned soma = 0;
    for (const char c : texto)
        soma += static_cast<unsigned char>(c);
    const int tp = int(soma % 6), ap = int(soma / 6 % 6);
    const Filtro f = montarFiltro(palpite, tp, ap);
    static const Fatias fatias(mascaras());
    const auto achados = filtrar(fatias, f);
    std::size_t k = 0;
    for (std::uint32_t i = 0; i < mascaras().size(); ++i) {
        const int erros = errosDe(f, mascaras()[i]);
        if (erros == semAcordo)
            continue;
        fuzz::exigir(k < achados.size() && achados[k].bolao == i && achados[k].erros == erros,
                     "the scan lists the pools that the rule accepts, in order, with their misses");
        ++k;
    }
    fuzz::exigir(k == achados.size(), "the scan lists no pool that the rule refuses");
    return 0;
}
