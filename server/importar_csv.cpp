#include "server/importar_csv.h"

#include "server/esquema.h"
#include "server/mascara.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace servidor {

namespace {

constexpr std::size_t camposPorLinha = 4 + jogosPorConcurso;
constexpr std::int64_t precoMaximo = 100'000'00;  // R$ 100.000,00 per share
constexpr int cotasMaximas = 100'000;

std::string cabecalhoEsperado()
{
    std::string t = "codigo_loterica;preco_cota;cotas;cotas_disponiveis";
    for (int j = 1; j <= jogosPorConcurso; ++j)
        t += ";j" + std::to_string(j);
    return t;
}

std::string_view aparar(std::string_view t)
{
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r'))
        t.remove_suffix(1);
    return t;
}

std::vector<std::string> cortarCampos(std::string_view linha)
{
    std::vector<std::string> campos;
    std::size_t inicio = 0;
    for (;;) {
        const auto fim = linha.find(';', inicio);
        campos.emplace_back(aparar(linha.substr(inicio, fim - inicio)));
        if (fim == std::string_view::npos)
            return campos;
        inicio = fim + 1;
    }
}

std::optional<int> lerInteiro(std::string_view t)
{
    int v = 0;
    const auto [fim, erro] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (erro != std::errc() || fim != t.data() + t.size() || t.empty())
        return std::nullopt;
    return v;
}

struct Linha final {
    std::string loterica;
    std::int64_t preco = 0;
    int cotas = 0;
    int disponiveis = 0;
    std::vector<std::string> jogos;
};

std::optional<std::string> validar(const std::vector<std::string>& campos, Instrucao& existe, Linha& saida)
{
    if (campos.size() != camposPorLinha)
        return std::to_string(campos.size()) + " campos em vez de " + std::to_string(camposPorLinha);
    existe.ligar(1, campos[0]);
    const bool conhecida = existe.passo();
    existe.reiniciar();
    if (!conhecida)
        return "lotérica desconhecida: \"" + campos[0] + "\"";
    const auto preco = lerPreco(campos[1]);
    if (!preco || *preco <= 0 || *preco > precoMaximo)
        return "preco_cota inválido: \"" + campos[1] + "\"";
    const auto cotas = lerInteiro(campos[2]);
    if (!cotas || *cotas <= 0 || *cotas > cotasMaximas)
        return "cotas inválido: \"" + campos[2] + "\"";
    const auto disponiveis = lerInteiro(campos[3]);
    if (!disponiveis || *disponiveis < 0 || *disponiveis > *cotas)
        return "cotas_disponiveis inválido: \"" + campos[3] + "\"";
    saida = {campos[0], *preco, *cotas, *disponiveis, {}};
    for (int j = 0; j < jogosPorConcurso; ++j) {
        const std::string& texto = campos[std::size_t(4 + j)];
        const auto colunas = lerColunas(texto);
        if (!colunas)
            return "j" + std::to_string(j + 1) + " inválido: \"" + texto + "\"";
        saida.jogos.push_back(textoColunas(*colunas));
    }
    return std::nullopt;
}

int concursoAtual(Banco& banco)
{
    Instrucao st = banco.preparar("SELECT numero FROM concurso WHERE atual = 1");
    if (!st.passo())
        throw ErroBanco("o banco não tem concurso atual");
    return int(st.inteiro(0));
}

}  // namespace

std::optional<std::int64_t> lerPreco(std::string_view t)
{
    const auto separador = t.find_first_of(",.");
    const std::string_view inteiros = t.substr(0, separador);
    const std::string_view fracao = separador == std::string_view::npos ? "" : t.substr(separador + 1);
    if (inteiros.empty() || inteiros.size() > 9 || fracao.size() > 2
        || (separador != std::string_view::npos && fracao.empty()))
        return std::nullopt;
    const auto reais = lerInteiro(inteiros);
    const auto centavos = fracao.empty() ? std::optional<int>(0) : lerInteiro(fracao);
    if (!reais || !centavos || *reais < 0 || *centavos < 0)
        return std::nullopt;
    return std::int64_t(*reais) * 100 + (fracao.size() == 1 ? *centavos * 10 : *centavos);
}

RelatorioImportacao importarCsv(Banco& banco, std::istream& csv)
{
    verificarEsquema(banco);
    const int concurso = concursoAtual(banco);
    std::string texto;
    if (!std::getline(csv, texto))
        throw ErroBanco("arquivo vazio: falta o cabeçalho");
    std::string_view cabecalho = aparar(texto);
    if (cabecalho.starts_with("\xEF\xBB\xBF"))
        cabecalho.remove_prefix(3);
    if (cabecalho != cabecalhoEsperado())
        throw ErroBanco("cabeçalho diferente de " + cabecalhoEsperado());

    RelatorioImportacao relatorio;
    Instrucao existe = banco.preparar("SELECT 1 FROM loterica WHERE codigo = ?1");
    Instrucao inserir = banco.preparar(
        "INSERT INTO bolao (concurso, loterica, preco_cota, cotas, cotas_disponiveis, "
        "j1, j2, j3, j4, j5, j6, j7, j8, j9, j10, j11, j12, j13, j14) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19)");
    banco.executar("BEGIN");
    try {
        for (int numero = 2; std::getline(csv, texto); ++numero) {
            if (aparar(texto).empty())
                continue;
            Linha l;
            if (const auto motivo = validar(cortarCampos(texto), existe, l)) {
                relatorio.rejeitadas.push_back({numero, *motivo});
                continue;
            }
            inserir.ligar(1, concurso).ligar(2, l.loterica).ligar(3, l.preco).ligar(4, l.cotas);
            inserir.ligar(5, l.disponiveis);
            for (int j = 0; j < jogosPorConcurso; ++j)
                inserir.ligar(6 + j, l.jogos[std::size_t(j)]);
            inserir.executar();
            ++relatorio.importados;
        }
        banco.executar("COMMIT");
    } catch (...) {
        banco.executar("ROLLBACK");
        throw;
    }
    return relatorio;
}

}  // namespace servidor
