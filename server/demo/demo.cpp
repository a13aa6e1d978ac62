#include "server/demo/demo.h"

#include "server/acervo/concurso.h"
#include "server/acervo/esquema.h"
#include "server/acervo/importar_csv.h"
#include "server/acervo/jogos_csv.h"
#include "server/acervo/lotericas.h"
#include "server/demo/nomes_demo.h"

#include <algorithm>
#include <bit>
#include <filesystem>
#include <functional>
#include <numeric>
#include <sstream>
#include <streambuf>
#include <vector>

namespace servidor {

namespace {

constexpr std::int64_t apostaSimples = 400;                // centavos, one bet of 14 single picks
constexpr int maximoApostas = 6000;                        // keeps prices of the big pools believable
constexpr int pesosTriplos[] = {8, 20, 26, 20, 13, 8, 5};  // 0 to 6 triples

template <class T> void embaralhar(Aleatorio& sorte, std::vector<T>& v)
{
    for (std::size_t i = v.size(); i > 1; --i)
        std::swap(v[i - 1], v[sorte.abaixoDe(std::uint32_t(i))]);
}

std::string digitos(Aleatorio& sorte, int n)
{
    std::string t;
    for (int i = 0; i < n; ++i)
        t += char('0' + sorte.abaixoDe(10));
    return t;
}

std::array<int, 3> pesosDoJogo(const Jogo& j)
{
    return {j.pct1, j.pctX, j.pct2};
}

Colunas sortearUma(Aleatorio& sorte, std::array<int, 3> pesos)
{
    return Colunas(1u << sorte.ponderado(pesos));
}

// A CSV made as it is read, a line at a time: ten million pools never
// stand in memory as text.
class CsvGerado final : public std::streambuf {
public:
    // `proxima` writes the next line, its end included, and says false at the end.
    CsvGerado(std::string cabecalho, std::function<bool(std::string&)> proxima)
        : linha_(std::move(cabecalho)), proxima_(std::move(proxima))
    {
        setg(linha_.data(), linha_.data(), linha_.data() + linha_.size());
    }

protected:
    int_type underflow() override
    {
        linha_.clear();
        if (!proxima_(linha_))
            return traits_type::eof();
        setg(linha_.data(), linha_.data(), linha_.data() + linha_.size());
        return traits_type::to_int_type(linha_[0]);
    }

private:
    std::string linha_;
    std::function<bool(std::string&)> proxima_;
};

std::string comoReais(std::int64_t centavos)
{
    const auto c = centavos % 100;
    return std::to_string(centavos / 100) + (c < 10 ? ",0" : ",") + std::to_string(c);
}

std::string csvDasLotericas(Aleatorio& sorte, int quantas, std::vector<std::string>& codigos)
{
    std::string t = "codigo;nome;endereco;cidade;uf;telefone\n";
    for (int i = 0; i < quantas; ++i) {
        const std::string codigo = std::to_string(210000 + 37 * i + int(sorte.abaixoDe(37)));
        const auto& cidade = nomes::cidades()[sorte.abaixoDe(std::uint32_t(nomes::cidades().size()))];
        const auto nome = nomes::lotericas()[sorte.abaixoDe(std::uint32_t(nomes::lotericas().size()))];
        const auto rua = nomes::logradouros()[sorte.abaixoDe(std::uint32_t(nomes::logradouros().size()))];
        const auto bairro = nomes::bairros()[sorte.abaixoDe(std::uint32_t(nomes::bairros().size()))];
        const std::string endereco = std::string(rua) + ", " + std::to_string(sorte.entre(10, 2999)) + " - "
                                     + std::string(bairro);
        const std::string telefone = "(" + std::string(cidade.ddd) + ") 3" + digitos(sorte, 3) + "-"
                                     + digitos(sorte, 4);
        t.append(codigo).append(";Lotérica ").append(nome).append(";").append(endereco).append(";");
        t.append(cidade.nome).append(";").append(cidade.uf).append(";").append(telefone).append("\n");
        codigos.push_back(codigo);
    }
    return t;
}

std::string csvDosJogos(const std::array<Jogo, jogosPorConcurso>& jogos)
{
    std::string t = "ordem;time1;time2;pct1;pctx;pct2\n";
    for (std::size_t j = 0; j < jogos.size(); ++j)
        t += std::to_string(j + 1) + ";" + jogos[j].time1 + ";" + jogos[j].time2 + ";" + textoPercentual(jogos[j].pct1)
             + ";" + textoPercentual(jogos[j].pctX) + ";" + textoPercentual(jogos[j].pct2) + "\n";
    return t;
}

// Some shops sell many pools and most sell few, as in life.
std::size_t sortearLoterica(Aleatorio& sorte, const std::vector<std::size_t>& fama)
{
    const auto n = std::uint32_t(fama.size());
    return fama[sorte.abaixoDe(sorte.abaixoDe(n) + 1)];
}

// The pools of one contest, drawn one at a time as the import reads them.
struct BoloesSorteados final {
    Aleatorio& sorte;
    const std::array<Jogo, jogosPorConcurso>& jogos;
    const std::vector<std::string>& codigos;
    const std::vector<std::size_t>& fama;
    int quantos;
    bool passado;
    int feitos = 0;

    // The next pool's line of the import format; false once all are drawn.
    bool proximo(std::string& t)
    {
        if (feitos == quantos)
            return false;
        const Mascara m = sortearColunas(sorte, jogos);
        const std::int64_t apostas = std::int64_t(1) << contarDuplos(m);
        std::int64_t total = apostas * apostaSimples;
        for (int k = contarTriplos(m); k > 0; --k)
            total *= 3;
        total = total * 135 / 100;  // the shop's service fee
        const std::int64_t alvo = std::int64_t(sorte.entre(10, 120)) * 100;
        const int cotas = int(std::clamp<std::int64_t>((total + alvo / 2) / alvo, 5, 100));
        const std::int64_t preco = ((total + cotas - 1) / cotas + 49) / 50 * 50;
        const int disponiveis = passado ? (sorte.chance(30) ? sorte.entre(1, std::max(1, cotas / 3)) : 0)
                                        : (sorte.chance(10) ? 0 : sorte.entre(1, cotas));
        // The shop's own code, as a shop's file would give it.
        t.append(codigos[sortearLoterica(sorte, fama)]).append(";").append(std::to_string(++feitos));
        t.append(";").append(comoReais(preco)).append(";").append(std::to_string(cotas));
        t.append(";").append(std::to_string(disponiveis));
        for (int j = 0; j < jogosPorConcurso; ++j)
            t.append(";").append(textoColunas(colunasDoJogo(m, j)));
        t += '\n';
        return true;
    }
};

constexpr const char* cabecalhoDosBoloes = "codigo_loterica;codigo_bolao;preco_cota;cotas;cotas_disponiveis;j1;j2;"
                                           "j3;j4;j5;j6;j7;j8;j9;j10;j11;j12;j13;j14\n";

// Every step goes through the operator's own commands: a demo that opens,
// takes pools and records results as a season does.
void exigir(const Mudanca& m, const char* oQue)
{
    if (!m.rejeitadas.empty())
        throw ErroBanco(std::string("a demonstração não gravou ") + oQue + ": linha "
                        + std::to_string(m.rejeitadas.front().linha) + ": " + m.rejeitadas.front().motivo);
}

void importarBoloes(Banco& banco, BoloesSorteados boloes)
{
    CsvGerado gerado(cabecalhoDosBoloes, [&boloes](std::string& t) { return boloes.proximo(t); });
    std::istream csv(&gerado);
    const RelatorioImportacao r = importarCsv(banco, csv, "demonstração");
    if (!r.rejeitadas.empty())
        throw ErroBanco("a demonstração não gravou os bolões: linha " + std::to_string(r.rejeitadas.front().linha)
                        + ": " + r.rejeitadas.front().motivo);
}

void abrir(Banco& banco, int numero, const std::array<Jogo, jogosPorConcurso>& jogos)
{
    std::istringstream csv(csvDosJogos(jogos));
    exigir(abrirConcurso(banco, numero, csv), "um concurso");
}

}  // namespace

std::array<Jogo, jogosPorConcurso> sortearJogos(Aleatorio& sorte)
{
    std::vector<std::string_view> clubes(nomes::clubes().begin(), nomes::clubes().end());
    embaralhar(sorte, clubes);
    std::array<Jogo, jogosPorConcurso> jogos{};
    for (std::size_t j = 0; j < jogos.size(); ++j) {
        // Weights for 1, X and 2: the home side a little ahead, the draw never far behind.
        const int a = 150 + int(sorte.abaixoDe(600));
        const int b = 200 + int(sorte.abaixoDe(150));
        const int c = 100 + int(sorte.abaixoDe(500));
        // Whole percentages, as the public's shares are shown; stored in tenths.
        const int soma = a + b + c;
        const int p1 = (a * 100 + soma / 2) / soma;
        const int pX = (b * 100 + soma / 2) / soma;
        jogos[j] = {std::string(clubes[2 * j]), std::string(clubes[2 * j + 1]), 10 * p1, 10 * pX, 10 * (100 - p1 - pX)};
    }
    return jogos;
}

Mascara sortearColunas(Aleatorio& sorte, const std::array<Jogo, jogosPorConcurso>& jogos)
{
    const int triplos = int(sorte.ponderado(pesosTriplos));
    int duplos = sorte.entre(2, std::min(10, jogosPorConcurso - triplos));
    int apostas = 1;
    for (int t = 0; t < triplos; ++t)
        apostas *= 3;
    while (duplos > 2 && (apostas << duplos) > maximoApostas)
        --duplos;
    std::vector<int> linhas(jogosPorConcurso);
    std::iota(linhas.begin(), linhas.end(), 0);
    embaralhar(sorte, linhas);
    Mascara m = 0;
    for (int k = 0; k < jogosPorConcurso; ++k) {
        const int j = linhas[std::size_t(k)];
        std::array<int, 3> pesos = pesosDoJogo(jogos[std::size_t(j)]);
        Colunas c;
        if (k < triplos) {
            c = todasColunas;
        } else {
            c = sortearUma(sorte, pesos);
            if (k < triplos + duplos) {
                pesos[std::size_t(std::countr_zero(c))] = 0;
                c |= sortearUma(sorte, pesos);
            }
        }
        m |= noJogo(c, j);
    }
    return m;
}

void gerarDemo(Banco& banco, const TamanhoDemo& tamanho, std::uint64_t semente)
{
    // Drawn in the order the demo has always drawn them, so that it stays
    // the same data: the shops, the current contest and its pools, then the
    // past contests from the oldest. Written in the order of a season.
    Aleatorio sorte(semente);
    std::vector<std::string> codigos;
    std::istringstream lotericas(csvDasLotericas(sorte, tamanho.lotericas, codigos));
    std::vector<std::size_t> fama(codigos.size());
    std::iota(fama.begin(), fama.end(), 0);
    embaralhar(sorte, fama);
    const auto jogosAtuais = sortearJogos(sorte);
    Aleatorio sorteDosAtuais = sorte;
    {
        BoloesSorteados pular{sorte, jogosAtuais, codigos, fama, tamanho.boloes, false};
        for (std::string t; pular.proximo(t); t.clear()) {}
    }

    criarEsquema(banco);
    exigir(importarLotericas(banco, lotericas), "as lotéricas");
    for (int k = tamanho.concursosPassados; k >= 1; --k) {
        const int numero = numeroConcursoDemo - k;
        const auto jogos = sortearJogos(sorte);
        std::string resultados;
        for (const Jogo& jogo : jogos)
            resultados += textoColunas(sortearUma(sorte, pesosDoJogo(jogo)));
        abrir(banco, numero, jogos);
        importarBoloes(banco, {sorte, jogos, codigos, fama, tamanho.boloesPorConcursoPassado, true});
        gravarResultados(banco, numero, resultados);
    }
    abrir(banco, numeroConcursoDemo, jogosAtuais);
    importarBoloes(banco, {sorteDosAtuais, jogosAtuais, codigos, fama, tamanho.boloes, false});
}

void gerarDemoEmArquivo(const std::string& caminho, const TamanhoDemo& tamanho)
{
    namespace fs = std::filesystem;
    const std::string provisorio = caminho + ".gerando";
    fs::remove(provisorio);
    fs::remove(provisorio + "-journal");
    {
        Banco banco(provisorio, Banco::Modo::criar);
        gerarDemo(banco, tamanho);
    }
    fs::rename(provisorio, caminho);
}

}  // namespace servidor
