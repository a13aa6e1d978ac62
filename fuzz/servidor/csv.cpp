// The CSV of pools as the importer reads it, line by line. A whole file is
// refused with one line that names line 1; each line after the header is
// refused with one line, or gives a pool within the limits whose fields,
// written back in the header's order, read back the same. Line numbers rise
// and stay within the file.
//
// A first byte 0x01 or 0x02 puts the usual header, with or without
// codigo_bolao, in front of the rest, so that the lines get the fuzzer's time.
#include "fuzz/servidor/apoio.h"
#include "server/acervo/importar_csv.h"

#include <algorithm>
#include <set>
#include <sstream>

using namespace servidor;

namespace {

std::string cabecalhoPadrao(bool comCodigo)
{
    std::string t = "codigo_loterica";
    if (comCodigo)
        t += ";codigo_bolao";
    for (std::size_t k = 1; k < nomesDosCampos().size(); ++k)
        t += ";" + nomesDosCampos()[k];
    return t + "\n";
}

std::string preco(std::int64_t centavos)
{
    const std::string c = std::to_string(centavos % 100);
    return std::to_string(centavos / 100) + "," + (c.size() == 1 ? "0" + c : c);
}

// The line that gives `l` under this header.
std::string escrever(const CabecalhoCsv& cab, const LinhaCsv& l)
{
    std::vector<std::string> campos(cab.campos);
    campos[cab.posicao[0]] = l.loterica;
    campos[cab.posicao[1]] = preco(l.precoCota);
    campos[cab.posicao[2]] = std::to_string(l.cotas);
    campos[cab.posicao[3]] = std::to_string(l.disponiveis);
    for (int j = 0; j < jogosPorConcurso; ++j)
        campos[cab.posicao[std::size_t(4 + j)]] = textoColunas(colunasDoJogo(l.jogos, j));
    if (cab.posicaoCodigo)
        campos[*cab.posicaoCodigo] = *l.codigo;
    std::string t;
    for (std::size_t i = 0; i < campos.size(); ++i)
        t += (i ? ";" : "") + campos[i];
    return t;
}

// Trimmed as the reader trims: spaces and tabs at both ends, CR at the end.
bool aparado(std::string_view t)
{
    return t.empty()
           || (t.front() != ' ' && t.front() != '\t' && t.back() != ' ' && t.back() != '\t' && t.back() != '\r');
}

void conferirCabecalho(const CabecalhoCsv& cab)
{
    std::set<std::size_t> lugares(cab.posicao.begin(), cab.posicao.end());
    if (cab.posicaoCodigo)
        lugares.insert(*cab.posicaoCodigo);
    fuzz::exigir(lugares.size() == camposObrigatorios + (cab.posicaoCodigo ? 1 : 0) && lugares.size() == cab.campos
                     && *lugares.rbegin() < cab.campos,
                 "every field of the header has one place of its own");
}

void conferirLinha(const CabecalhoCsv& cab, const LinhaCsv& l)
{
    fuzz::exigir(l.precoCota > 0 && l.precoCota <= 100'000'00, "a share costs above zero, at most R$ 100.000,00");
    fuzz::exigir(l.cotas >= 1 && l.cotas <= 100'000 && l.disponiveis >= 0 && l.disponiveis <= l.cotas,
                 "shares within their limits");
    fuzz::exigir(mascaraValida(l.jogos), "every match plays a column, and nothing lies outside the 14");
    fuzz::exigir(l.codigo.has_value() == cab.posicaoCodigo.has_value(), "a pool code exactly when the file has one");
    if (l.codigo)
        fuzz::exigir(!l.codigo->empty() && l.codigo->size() <= 64 && aparado(*l.codigo)
                         && std::none_of(l.codigo->begin(), l.codigo->end(),
                                         [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }),
                     "a pool code is a short trimmed text without control bytes");
    fuzz::exigir(aparado(l.loterica) && l.loterica.find_first_of(";\n") == std::string::npos,
                 "a shop code is one trimmed field");
    const auto relida = lerLinha(cab, escrever(cab, l));
    fuzz::exigir(!ehErro(relida) && std::get<LinhaCsv>(relida) == l, "written back, the line reads the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    std::string texto(reinterpret_cast<const char*>(dados), tamanho);
    if (!texto.empty() && (texto[0] == '\x01' || texto[0] == '\x02'))
        texto = cabecalhoPadrao(texto[0] == '\x01') + texto.substr(1);
    const auto linhas = std::int64_t(std::count(texto.begin(), texto.end(), '\n')) + 1;

    std::istringstream entrada(texto);
    try {
        LeitorCsv leitor(entrada);
        conferirCabecalho(leitor.cabecalho());
        std::int64_t anterior = 1;
        while (const auto lida = leitor.proxima()) {
            fuzz::exigir(lida->numero > anterior && lida->numero <= linhas, "line numbers rise within the file");
            anterior = lida->numero;
            if (const Erro* e = std::get_if<Erro>(&lida->conteudo))
                fuzz::exigir(fuzz::motivoDeUmaLinha(e->motivo), "a refused line's reason is one line");
            else
                conferirLinha(leitor.cabecalho(), std::get<LinhaCsv>(lida->conteudo));
        }
    } catch (const ErroCsv& e) {
        fuzz::exigir(e.linha() == 1, "only the header refuses the whole file");
        const std::string_view motivo = e.what();
        fuzz::exigir(!motivo.empty() && motivo.find_first_of("\r\n") == std::string_view::npos,
                     "the header's refusal is one line");
    }
    return 0;
}
