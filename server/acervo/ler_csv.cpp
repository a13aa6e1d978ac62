/*
 * Parses the CSV of pools: the header once, then one line at a time, each giving either a LinhaCsv
 * or the reason it was refused. LeitorCsv's constructor reads the header and keeps the
 * CabecalhoCsv that lerCabecalho makes, which says where each known column is; proxima() passes it
 * to lerLinha for each line, so columns may come in any order. A bad line is a value and the
 * reading goes on, while a bad header or a failed stream throws ErroCsv. Prices are kept in
 * centavos, as integers.
 */
#include "server/acervo/ler_csv.h"

#include "server/acervo/tabela_csv.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace servidor {

namespace {

constexpr std::int64_t precoMaximo = 100'000'00;  // R$ 100.000,00 per share
constexpr int cotasMaximas = 100'000;
constexpr std::size_t maiorCodigo = 64;  // bytes of codigo_bolao

// The whole text must be a number that fits an int: empty text, "12x", "+3" and an overflow give
// nothing. A minus sign is accepted, so callers check the range themselves.
std::optional<int> lerInteiro(std::string_view t)
{
    int v = 0;
    const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (erro != std::errc() || fim != t.data() + t.size() || t.empty())
        return std::nullopt;
    return v;
}

}  // namespace

std::string citarCampo(std::string_view t)
{
    constexpr std::size_t maximo = 40;
    std::string c = "\"";
    for (std::size_t i = 0; i < t.size() && i < maximo; ++i) {
        // Where char is signed, the bytes of an accented letter are negative and would pass for
        // control characters; as unsigned they are kept.
        const auto b = static_cast<unsigned char>(t[i]);
        c += b < 0x20 || b == 0x7f ? '?' : t[i];
    }
    return c + (t.size() > maximo ? "...\"" : "\"");
}

namespace {

// Gives the reason for refusing the code, or nothing when it is good.
std::optional<std::string> validarCodigo(std::string_view codigo)
{
    if (codigo.empty())
        return "codigo_bolao vazio";
    if (codigo.size() > maiorCodigo)
        return "codigo_bolao com mais de " + std::to_string(maiorCodigo) + " bytes: " + citarCampo(codigo);
    if (!textoLimpo(codigo))
        return "codigo_bolao com caracteres de controle ou que não são UTF-8: " + citarCampo(codigo);
    return std::nullopt;
}

}  // namespace

// The order here is the index used everywhere else: lerCabecalho fills `posicao` by it, and
// lerLinha asks for fields 0 to 3 and then 4 + j. Moving a name means changing lerLinha.
const std::array<std::string, camposObrigatorios>& nomesDosCampos()
{
    static const std::array<std::string, camposObrigatorios> nomes = [] {
        std::array<std::string, camposObrigatorios> n{"codigo_loterica", "preco_cota", "cotas", "cotas_disponiveis"};
        // j1 goes to index 4 and j14 to index 17, right after the four fixed names.
        for (int j = 1; j <= jogosPorConcurso; ++j)
            n[std::size_t(3 + j)] = "j" + std::to_string(j);
        return n;
    }();
    return nomes;
}

OuErro<CabecalhoCsv> lerCabecalho(std::string_view linha)
{
    // The UTF-8 byte order mark would otherwise be part of the first column's name, which would
    // then be unknown.
    if (linha.starts_with("\xEF\xBB\xBF"))
        linha.remove_prefix(3);
    const auto campos = cortarCampos(linha);
    CabecalhoCsv c;
    c.campos = campos.size();
    std::array<bool, camposObrigatorios> visto{};
    for (std::size_t i = 0; i < campos.size(); ++i) {
        const std::string_view nome = campos[i];
        const auto& nomes = nomesDosCampos();
        const auto it = std::find(nomes.begin(), nomes.end(), nome);
        if (it != nomes.end()) {
            const auto k = std::size_t(it - nomes.begin());
            if (visto[k])
                return Erro{"coluna repetida no cabeçalho: " + citarCampo(nome)};
            visto[k] = true;
            // From the field's fixed index to its place in this file: with "cotas" as the first
            // column, posicao[2] is 0.
            c.posicao[k] = i;
        } else if (nome == campoCodigo) {
            if (c.posicaoCodigo)
                return Erro{"coluna repetida no cabeçalho: " + citarCampo(nome)};
            c.posicaoCodigo = i;
        } else {
            // Refused and not skipped, because a misspelt name of the optional code column would
            // otherwise pass for a file without codes.
            return Erro{"coluna desconhecida no cabeçalho: " + citarCampo(nome)};
        }
    }
    for (std::size_t k = 0; k < camposObrigatorios; ++k)
        if (!visto[k])
            return Erro{"falta a coluna " + nomesDosCampos()[k] + " no cabeçalho"};
    return c;
}

OuErro<LinhaCsv> lerLinha(const CabecalhoCsv& cabecalho, std::string_view linha)
{
    const auto campos = cortarCampos(linha);
    // The positions come from the header, so they are valid indexes only in a line with the same
    // number of fields; this has to come before any use of `campo`.
    if (campos.size() != cabecalho.campos)
        return Erro{std::to_string(campos.size()) + " campos em vez de " + std::to_string(cabecalho.campos)};
    const auto campo = [&](std::size_t k) { return campos[cabecalho.posicao[k]]; };
    LinhaCsv l;
    l.loterica = std::string(campo(0));
    if (cabecalho.posicaoCodigo) {
        const std::string_view codigo = campos[*cabecalho.posicaoCodigo];
        // A blank code leaves the pool without one only when the reader was made to allow it;
        // otherwise validarCodigo refuses it.
        if (!codigo.empty() || !cabecalho.codigoVazioSemCodigo) {
            if (const auto motivo = validarCodigo(codigo))
                return Erro{*motivo};
            l.codigo = std::string(codigo);
        }
    }
    const auto preco = lerPreco(campo(1));
    if (!preco || *preco <= 0 || *preco > precoMaximo)
        return Erro{"preco_cota inválido: " + citarCampo(campo(1))};
    const auto cotas = lerInteiro(campo(2));
    if (!cotas || *cotas <= 0 || *cotas > cotasMaximas)
        return Erro{"cotas inválido: " + citarCampo(campo(2))};
    const auto disponiveis = lerInteiro(campo(3));
    // Compared with `cotas`, which was checked just above; 0 is accepted, for a pool with no
    // shares left.
    if (!disponiveis || *disponiveis < 0 || *disponiveis > *cotas)
        return Erro{"cotas_disponiveis inválido: " + citarCampo(campo(3))};
    l.precoCota = *preco;
    l.cotas = *cotas;
    l.disponiveis = *disponiveis;
    for (int j = 0; j < jogosPorConcurso; ++j) {
        const std::string_view texto = campo(std::size_t(4 + j));
        const auto colunas = lerColunas(texto);
        if (!colunas)
            return Erro{"j" + std::to_string(j + 1) + " inválido: " + citarCampo(texto)};
        // Each match adds its own columns to the one mask, j counting from 0.
        l.jogos |= noJogo(*colunas, j);
    }
    return l;
}

LeitorCsv::LeitorCsv(std::istream& entrada, bool codigoVazioSemCodigo) : entrada_(entrada)
{
    if (!std::getline(entrada_, texto_)) {
        // getline fails both on an empty file and on a read error; bad() tells them apart.
        if (entrada_.bad())
            throw ErroCsv(1, "erro de leitura do arquivo");
        throw ErroCsv(1, "arquivo vazio: falta o cabeçalho");
    }
    auto c = lerCabecalho(apararCampo(texto_));
    if (const Erro* e = std::get_if<Erro>(&c))
        throw ErroCsv(1, e->motivo);
    cabecalho_ = std::get<CabecalhoCsv>(c);
    cabecalho_.codigoVazioSemCodigo = codigoVazioSemCodigo;
}

std::optional<LinhaLida> LeitorCsv::proxima()
{
    while (std::getline(entrada_, texto_)) {
        // Blank lines are skipped but still counted, so the numbers in the messages match the
        // lines of the file.
        ++numero_;
        if (!apararCampo(texto_).empty())
            return LinhaLida{numero_, lerLinha(cabecalho_, texto_)};
    }
    // Without this a read error midway would pass for the end of the file.
    if (entrada_.bad())
        throw ErroCsv(numero_ + 1, "erro de leitura do arquivo");
    return std::nullopt;
}

std::optional<std::int64_t> lerPreco(std::string_view t)
{
    const auto separador = t.find_first_of(",.");
    const std::string_view inteiros = t.substr(0, separador);
    const std::string_view fracao = separador == std::string_view::npos ? "" : t.substr(separador + 1);
    // At most nine digits, so the whole part fits an int. "1.000" is refused for its three
    // decimals instead of being read as 1.
    if (inteiros.empty() || inteiros.size() > 9 || fracao.size() > 2
        || (separador != std::string_view::npos && fracao.empty()))
        return std::nullopt;
    const auto reais = lerInteiro(inteiros);
    const auto centavos = fracao.empty() ? std::optional<int>(0) : lerInteiro(fracao);
    if (!reais || !centavos || *reais < 0 || *centavos < 0)
        return std::nullopt;
    // A single decimal is tens of centavos: "12,5" gives 1250, "12,05" gives 1205 and "12" gives
    // 1200. The product is made in 64 bits, since nine digits times 100 overflow an int.
    return std::int64_t(*reais) * 100 + (fracao.size() == 1 ? *centavos * 10 : *centavos);
}

}  // namespace servidor
