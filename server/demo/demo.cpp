#include "server/demo/demo.h"

#include "server/acervo/esquema.h"
#include "server/demo/nomes_demo.h"

#include <algorithm>
#include <bit>
#include <filesystem>
#include <numeric>
#include <vector>

namespace servidor {

namespace {

constexpr std::int64_t apostaSimples = 400;  // centavos, one bet of 14 single picks
constexpr int maximoApostas = 6000;          // keeps prices of the big pools believable
constexpr int pesosTriplos[] = {8, 20, 26, 20, 13, 8, 5};  // 0 to 6 triples

template <class T>
void embaralhar(Aleatorio& sorte, std::vector<T>& v)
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

struct Escritor final {
    Banco& banco;
    Instrucao concurso = banco.preparar("INSERT INTO concurso (numero, atual) VALUES (?1, ?2)");
    Instrucao jogo = banco.preparar(
        "INSERT INTO jogo (concurso, ordem, time1, time2, pct1, pctx, pct2, resultado) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    Instrucao bolao = banco.preparar(
        "INSERT INTO bolao (concurso, loterica, preco_cota, cotas, cotas_disponiveis, "
        "j1, j2, j3, j4, j5, j6, j7, j8, j9, j10, j11, j12, j13, j14, codigo_bolao, mascara) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21)");
    Instrucao loterica = banco.preparar(
        "INSERT INTO loterica (codigo, nome, endereco, cidade, uf, telefone) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
};

std::vector<std::string> gravarLotericas(Aleatorio& sorte, Escritor& e, int quantas)
{
    std::vector<std::string> codigos;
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
        e.loterica.ligar(1, codigo).ligar(2, "Lotérica " + std::string(nome)).ligar(3, endereco);
        e.loterica.ligar(4, cidade.nome).ligar(5, cidade.uf).ligar(6, telefone).executar();
        codigos.push_back(codigo);
    }
    return codigos;
}

// Some shops sell many pools and most sell few, as in life.
std::size_t sortearLoterica(Aleatorio& sorte, const std::vector<std::size_t>& fama)
{
    const auto n = std::uint32_t(fama.size());
    return fama[sorte.abaixoDe(sorte.abaixoDe(n) + 1)];
}

void gravarBoloes(Aleatorio& sorte, Escritor& e, int numero, const std::array<Jogo, jogosPorConcurso>& jogos,
                  const std::vector<std::string>& codigos, const std::vector<std::size_t>& fama, int quantos,
                  bool passado)
{
    for (int i = 0; i < quantos; ++i) {
        const Mascara m = sortearColunas(sorte, jogos);
        const std::int64_t apostas = std::int64_t(1) << contarDuplos(m);
        std::int64_t total = apostas * apostaSimples;
        for (int t = contarTriplos(m); t > 0; --t)
            total *= 3;
        total = total * 135 / 100;  // the shop's service fee
        const std::int64_t alvo = std::int64_t(sorte.entre(10, 120)) * 100;
        const int cotas = int(std::clamp<std::int64_t>((total + alvo / 2) / alvo, 5, 100));
        const std::int64_t preco = ((total + cotas - 1) / cotas + 49) / 50 * 50;
        const int disponiveis = passado ? (sorte.chance(30) ? sorte.entre(1, std::max(1, cotas / 3)) : 0)
                                        : (sorte.chance(10) ? 0 : sorte.entre(1, cotas));
        e.bolao.ligar(1, numero).ligar(2, codigos[sortearLoterica(sorte, fama)]).ligar(3, preco);
        e.bolao.ligar(4, cotas).ligar(5, disponiveis);
        for (int j = 0; j < jogosPorConcurso; ++j)
            e.bolao.ligar(6 + j, textoColunas(colunasDoJogo(m, j)));
        // The shop's own code, as a shop's file would give it.
        e.bolao.ligar(20, std::to_string(i + 1)).ligar(21, std::int64_t(comTriplos(m)));
        e.bolao.executar();
    }
}

void gravarConcurso(Aleatorio& sorte, Escritor& e, int numero, bool atual,
                    const std::array<Jogo, jogosPorConcurso>& jogos)
{
    e.concurso.ligar(1, numero).ligar(2, atual ? 1 : 0).executar();
    for (int j = 0; j < jogosPorConcurso; ++j) {
        const Jogo& jogo = jogos[std::size_t(j)];
        e.jogo.ligar(1, numero).ligar(2, j + 1).ligar(3, jogo.time1).ligar(4, jogo.time2);
        e.jogo.ligar(5, jogo.pct1).ligar(6, jogo.pctX).ligar(7, jogo.pct2);
        if (atual)
            e.jogo.ligarNulo(8);
        else
            e.jogo.ligar(8, textoColunas(sortearUma(sorte, pesosDoJogo(jogo))));
        e.jogo.executar();
    }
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
        jogos[j] = {std::string(clubes[2 * j]), std::string(clubes[2 * j + 1]), 10 * p1, 10 * pX,
                    10 * (100 - p1 - pX)};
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
    Aleatorio sorte(semente);
    criarEsquema(banco);
    Transacao t(banco, Transacao::Tipo::escrita);
    Escritor e{banco};
    const std::vector<std::string> codigos = gravarLotericas(sorte, e, tamanho.lotericas);
    std::vector<std::size_t> fama(codigos.size());
    std::iota(fama.begin(), fama.end(), 0);
    embaralhar(sorte, fama);

    const auto jogosAtuais = sortearJogos(sorte);
    gravarConcurso(sorte, e, numeroConcursoDemo, true, jogosAtuais);
    gravarBoloes(sorte, e, numeroConcursoDemo, jogosAtuais, codigos, fama, tamanho.boloes, false);
    for (int k = tamanho.concursosPassados; k >= 1; --k) {
        const int numero = numeroConcursoDemo - k;
        const auto jogos = sortearJogos(sorte);
        gravarConcurso(sorte, e, numero, false, jogos);
        gravarBoloes(sorte, e, numero, jogos, codigos, fama, tamanho.boloesPorConcursoPassado, true);
    }
    t.confirmar();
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
