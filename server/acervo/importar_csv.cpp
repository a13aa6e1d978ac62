#include "server/acervo/importar_csv.h"

#include "server/acervo/esquema.h"
#include "server/base/formato.h"
#include "server/base/utf8.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_map>
#include <unordered_set>

namespace servidor {

namespace {

constexpr std::int64_t precoMaximo = 100'000'00;  // R$ 100.000,00 per share
constexpr int cotasMaximas = 100'000;
constexpr std::size_t maiorCodigo = 64;  // bytes of codigo_bolao

std::string_view aparar(std::string_view t)
{
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r'))
        t.remove_suffix(1);
    return t;
}

std::vector<std::string_view> cortarCampos(std::string_view linha)
{
    std::vector<std::string_view> campos;
    std::size_t inicio = 0;
    for (;;) {
        const auto fim = linha.find(';', inicio);
        campos.push_back(aparar(linha.substr(inicio, fim == std::string_view::npos ? fim : fim - inicio)));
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

// A field's text inside a reason: quoted, cut when long, and with control
// bytes shown as "?" so that the reason stays one readable line.
std::string citar(std::string_view t)
{
    constexpr std::size_t maximo = 40;
    std::string c = "\"";
    for (std::size_t i = 0; i < t.size() && i < maximo; ++i) {
        const auto b = static_cast<unsigned char>(t[i]);
        c += b < 0x20 || b == 0x7f ? '?' : t[i];
    }
    return c + (t.size() > maximo ? "...\"" : "\"");
}

// Valid UTF-8 with no control character (C0, DEL or C1).
bool textoLimpo(std::string_view t)
{
    for (std::size_t i = 0; i < t.size();) {
        const auto b = static_cast<unsigned char>(t[i]);
        const std::size_t n = sequenciaUtf8(t, i);
        if (n == 0 || b < 0x20 || b == 0x7f || (n > 1 && controleC1(t, i)))
            return false;
        i += n;
    }
    return true;
}

std::optional<std::string> validarCodigo(std::string_view codigo)
{
    if (codigo.empty())
        return "codigo_bolao vazio";
    if (codigo.size() > maiorCodigo)
        return "codigo_bolao com mais de " + std::to_string(maiorCodigo) + " bytes: " + citar(codigo);
    if (!textoLimpo(codigo))
        return "codigo_bolao com caracteres de controle ou que não são UTF-8: " + citar(codigo);
    return std::nullopt;
}

// The text of each set of columns, as the store keeps it, by its bits.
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
          inserir(b.preparar("INSERT INTO bolao (concurso, loterica, codigo_bolao, preco_cota, cotas, "
                             "cotas_disponiveis, j1, j2, j3, j4, j5, j6, j7, j8, j9, j10, j11, j12, j13, j14) "
                             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, "
                             "?18, ?19, ?20) ON CONFLICT (concurso, loterica, codigo_bolao) DO NOTHING")),
          substituir(b.preparar("UPDATE bolao SET preco_cota = ?4, cotas = ?5, cotas_disponiveis = ?6, "
                                "j1 = ?7, j2 = ?8, j3 = ?9, j4 = ?10, j5 = ?11, j6 = ?12, j7 = ?13, j8 = ?14, "
                                "j9 = ?15, j10 = ?16, j11 = ?17, j12 = ?18, j13 = ?19, j14 = ?20 WHERE id = ?1"))
    {
        Instrucao st = b.preparar("SELECT codigo FROM loterica");
        while (st.passo())
            lotericas.emplace(st.vista(0));
    }

    bool lotericaExiste(const std::string& codigo) const { return lotericas.contains(codigo); }

    // ?4 to ?20, shared by both writes.
    static void ligarValores(Instrucao& st, const LinhaCsv& l)
    {
        st.ligar(4, l.precoCota).ligar(5, l.cotas).ligar(6, l.disponiveis);
        for (int j = 0; j < jogosPorConcurso; ++j)
            st.ligarConstante(7 + j, textosDasColunas()[colunasDoJogo(l.jogos, j)]);
    }
};

struct Importacao final {
    explicit Importacao(Banco& b) : banco(b), g(b), concurso(concursoAtual(b)) {}

    Banco& banco;
    Gravacao g;
    int concurso;
    // The pools this file has already written, by id: a second line for
    // the same pool is a mistake in the file, not a replacement.
    std::unordered_map<std::int64_t, std::int64_t> linhaDoBolao;
    RelatorioImportacao relatorio;

    void gravar(std::int64_t numero, const LinhaCsv& l)
    {
        if (!g.lotericaExiste(l.loterica)) {
            relatorio.rejeitadas.push_back({numero, "lotérica desconhecida: " + citar(l.loterica)});
            return;
        }
        // A pool with a code is written at once, unless the contest has it
        // already: one look-up in the index for a new pool, not two.
        g.inserir.ligar(1, concurso).ligar(2, l.loterica);
        if (l.codigo)
            g.inserir.ligar(3, *l.codigo);
        else
            g.inserir.ligarNulo(3);
        Gravacao::ligarValores(g.inserir, l);
        g.inserir.executar();
        if (banco.mudancas() == 0) {
            substituiu(numero, l);
            return;
        }
        if (l.codigo)
            linhaDoBolao.emplace(banco.ultimoId(), numero);
        ++relatorio.importados;
    }

    // The line names a pool already in the contest.
    void substituiu(std::int64_t numero, const LinhaCsv& l)
    {
        g.procurar.ligar(1, concurso).ligar(2, l.loterica).ligar(3, *l.codigo);
        if (!g.procurar.passo()) {
            g.procurar.reiniciar();
            throw ErroBanco(banco.caminho() + ": o bolão " + citar(*l.codigo) + " não foi gravado nem encontrado");
        }
        const std::int64_t id = g.procurar.inteiro(0);
        const bool igual = g.procurar.inteiro(1) == l.precoCota && g.procurar.inteiro(2) == l.cotas
            && g.procurar.inteiro(3) == l.disponiveis && Mascara(g.procurar.inteiro(4)) == comTriplos(l.jogos);
        g.procurar.reiniciar();
        if (const auto antes = linhaDoBolao.find(id); antes != linhaDoBolao.end()) {
            relatorio.rejeitadas.push_back({numero, "o bolão " + citar(*l.codigo) + " da lotérica "
                                                        + citar(l.loterica) + " já veio na linha "
                                                        + std::to_string(antes->second)});
            return;
        }
        linhaDoBolao.emplace(id, numero);
        if (igual) {
            ++relatorio.inalterados;
            return;
        }
        g.substituir.ligar(1, id);
        Gravacao::ligarValores(g.substituir, l);
        g.substituir.executar();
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

const std::array<std::string, camposObrigatorios>& nomesDosCampos()
{
    static const std::array<std::string, camposObrigatorios> nomes = [] {
        std::array<std::string, camposObrigatorios> n{"codigo_loterica", "preco_cota", "cotas", "cotas_disponiveis"};
        for (int j = 1; j <= jogosPorConcurso; ++j)
            n[std::size_t(3 + j)] = "j" + std::to_string(j);
        return n;
    }();
    return nomes;
}

OuErro<CabecalhoCsv> lerCabecalho(std::string_view linha)
{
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
                return Erro{"coluna repetida no cabeçalho: " + citar(nome)};
            visto[k] = true;
            c.posicao[k] = i;
        } else if (nome == campoCodigo) {
            if (c.posicaoCodigo)
                return Erro{"coluna repetida no cabeçalho: " + citar(nome)};
            c.posicaoCodigo = i;
        } else {
            return Erro{"coluna desconhecida no cabeçalho: " + citar(nome)};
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
    if (campos.size() != cabecalho.campos)
        return Erro{std::to_string(campos.size()) + " campos em vez de " + std::to_string(cabecalho.campos)};
    const auto campo = [&](std::size_t k) { return campos[cabecalho.posicao[k]]; };
    LinhaCsv l;
    l.loterica = std::string(campo(0));
    if (cabecalho.posicaoCodigo) {
        const std::string_view codigo = campos[*cabecalho.posicaoCodigo];
        if (const auto motivo = validarCodigo(codigo))
            return Erro{*motivo};
        l.codigo = std::string(codigo);
    }
    const auto preco = lerPreco(campo(1));
    if (!preco || *preco <= 0 || *preco > precoMaximo)
        return Erro{"preco_cota inválido: " + citar(campo(1))};
    const auto cotas = lerInteiro(campo(2));
    if (!cotas || *cotas <= 0 || *cotas > cotasMaximas)
        return Erro{"cotas inválido: " + citar(campo(2))};
    const auto disponiveis = lerInteiro(campo(3));
    if (!disponiveis || *disponiveis < 0 || *disponiveis > *cotas)
        return Erro{"cotas_disponiveis inválido: " + citar(campo(3))};
    l.precoCota = *preco;
    l.cotas = *cotas;
    l.disponiveis = *disponiveis;
    for (int j = 0; j < jogosPorConcurso; ++j) {
        const std::string_view texto = campo(std::size_t(4 + j));
        const auto colunas = lerColunas(texto);
        if (!colunas)
            return Erro{"j" + std::to_string(j + 1) + " inválido: " + citar(texto)};
        l.jogos |= noJogo(*colunas, j);
    }
    return l;
}

LeitorCsv::LeitorCsv(std::istream& entrada) : entrada_(entrada)
{
    if (!std::getline(entrada_, texto_)) {
        if (entrada_.bad())
            throw ErroCsv(1, "erro de leitura do arquivo");
        throw ErroCsv(1, "arquivo vazio: falta o cabeçalho");
    }
    auto c = lerCabecalho(aparar(texto_));
    if (const Erro* e = std::get_if<Erro>(&c))
        throw ErroCsv(1, e->motivo);
    cabecalho_ = std::get<CabecalhoCsv>(c);
}

std::optional<LinhaLida> LeitorCsv::proxima()
{
    while (std::getline(entrada_, texto_)) {
        ++numero_;
        if (!aparar(texto_).empty())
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
    if (inteiros.empty() || inteiros.size() > 9 || fracao.size() > 2
        || (separador != std::string_view::npos && fracao.empty()))
        return std::nullopt;
    const auto reais = lerInteiro(inteiros);
    const auto centavos = fracao.empty() ? std::optional<int>(0) : lerInteiro(fracao);
    if (!reais || !centavos || *reais < 0 || *centavos < 0)
        return std::nullopt;
    return std::int64_t(*reais) * 100 + (fracao.size() == 1 ? *centavos * 10 : *centavos);
}

RelatorioImportacao importarCsv(Banco& banco, std::istream& csv, const std::string& nome)
{
    std::int64_t linha = 0;
    try {
        // Each failure below leaves the store as it was: nothing is
        // written before the header is read and the store checked.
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
        while (const auto lida = leitor.proxima()) {
            linha = lida->numero;
            if (const Erro* e = std::get_if<Erro>(&lida->conteudo))
                im.relatorio.rejeitadas.push_back({linha, e->motivo});
            else
                im.gravar(linha, std::get<LinhaCsv>(lida->conteudo));
        }
        linha = 0;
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
