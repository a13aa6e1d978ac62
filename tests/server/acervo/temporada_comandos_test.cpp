// The season's commands doing their work, seen as the player sees it: the
// answers of the store after each command, against texts written here.

#include "server/acervo/concurso.h"
#include "server/acervo/esquema.h"
#include "server/acervo/recarga.h"
#include "server/protocolo/atender.h"
#include "tests/server/apoio_banco.h"
#include "tests/server/temporada_apoio.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>

namespace {

using teste::PastaDeTeste;
namespace fs = std::filesystem;

const std::string porSecos = "/controle.php?rankings=user=1&nomeapp=ravelta_app&versao=%202.3&phone=C&timer=1";
const std::string porPontos = "/controle.php?rankings2=user=1&nomeapp=ravelta_app&versao=%202.3&phone=C&timer=1";
const std::string concurso = "/menupc&versao=%202.3&phone=C&timer=1";

std::string detalhes(const std::string& codigo)
{
    return "/loteca.php?PegarLoterica=x%3B" + codigo + "&versao=%202.3&phone=C&user=1&timer=1";
}

std::string lotericasCom(const std::string& texto)
{
    return "/PesquisarJogosPeloCdigo=" + texto + "&user=1&versao=%202.3&phone=C&timer=1";
}

std::string responderDe(const std::string& banco, const std::string& alvo)
{
    return servidor::atender(*servidor::carregarDoArquivo(banco), alvo).corpo;
}

// The three lines of a shop in a ranking.
std::string noRanking(int lugar, const std::string& loterica, const std::string& pontos, const std::string& investido)
{
    return std::to_string(lugar) + "º " + loterica + "\r\n    " + pontos + "\r\n    Investido: R$ " + investido
           + "\r\n";
}

const std::string cem = "Lotérica Cem - Recife/PE (100)";
const std::string duzentos = "Lotérica Duzentos - Natal/RN (200)";
const std::string trezentos = "Lotérica Trezentos - Belém/PA (300)";

class Temporada : public testing::Test {
protected:
    void SetUp() override
    {
        pasta_ = std::make_unique<PastaDeTeste>("comandos");
        banco_ = teste::montarTemporada(pasta_->caminho().string());
    }

    teste::Saida comando(std::vector<std::string> argumentos)
    {
        argumentos.insert(argumentos.begin() + (argumentos[0] == "importar" || argumentos[0] == "copiar" ? 1 : 2),
                          {"--banco", banco_});
        return teste::rodar(argumentos);
    }
    std::string arquivo(const std::string& nome, const std::string& conteudo)
    {
        return teste::arquivo(*pasta_ / nome, conteudo);
    }
    std::string responder(const std::string& alvo) { return responderDe(banco_, alvo); }
    static std::string responder(const std::string& banco, const std::string& alvo) { return responderDe(banco, alvo); }

    std::unique_ptr<PastaDeTeste> pasta_;
    std::string banco_;
};

// Contest 6 played, every match won by the home side: shop 100's two pools
// play it on singles but one double, 200's play the away side.
TEST_F(Temporada, ResultadosEMudamOsRankings)
{
    EXPECT_EQ(responder(porSecos), noRanking(1, cem, "Secos certos: 27 em 2 bolões", "260,00")
                                       + noRanking(2, duzentos, "Secos certos: 0 em 1 bolão", "150,00"));
    EXPECT_EQ(responder(porPontos), noRanking(1, cem, "Pontos: 28 em 2 bolões", "260,00")
                                        + noRanking(2, duzentos, "Pontos: 0 em 1 bolão", "150,00"));

    const struct {
        std::string resultados;
        std::string linha;
        std::string secos;
        std::string pontos;
    } casos[] = {
        {"22222222222222", "resultados do concurso 6 gravados: 22222222222222 (14 jogos corrigidos)",
         noRanking(1, duzentos, "Secos certos: 14 em 1 bolão", "150,00")
             + noRanking(2, cem, "Secos certos: 0 em 2 bolões", "260,00"),
         noRanking(1, duzentos, "Pontos: 14 em 1 bolão", "150,00")
             + noRanking(2, cem, "Pontos: 0 em 2 bolões", "260,00")},
        // Annulled matches count for no one: the tie goes to the larger sum invested.
        {"--------------", "resultados do concurso 6 gravados: -------------- (14 jogos corrigidos)",
         noRanking(1, cem, "Secos certos: 0 em 2 bolões", "260,00")
             + noRanking(2, duzentos, "Secos certos: 0 em 1 bolão", "150,00"),
         noRanking(1, cem, "Pontos: 0 em 2 bolões", "260,00")
             + noRanking(2, duzentos, "Pontos: 0 em 1 bolão", "150,00")},
        // The first match a draw, the second the away side, the rest annulled: "x" as "X".
        {"x2------------", "resultados do concurso 6 gravados: X2------------",
         noRanking(1, duzentos, "Secos certos: 1 em 1 bolão", "150,00")
             + noRanking(2, cem, "Secos certos: 0 em 2 bolões", "260,00"),
         noRanking(1, cem, "Pontos: 1 em 2 bolões", "260,00")
             + noRanking(2, duzentos, "Pontos: 1 em 1 bolão", "150,00")},
        {"X2------------", "os resultados do concurso 6 já eram X2------------: nada mudou",
         noRanking(1, duzentos, "Secos certos: 1 em 1 bolão", "150,00")
             + noRanking(2, cem, "Secos certos: 0 em 2 bolões", "260,00"),
         noRanking(1, cem, "Pontos: 1 em 2 bolões", "260,00")
             + noRanking(2, duzentos, "Pontos: 1 em 1 bolão", "150,00")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.resultados);
        const teste::Saida s = comando({"concurso", "resultado", "6", c.resultados});
        EXPECT_EQ(s.codigo, 0) << s.erros;
        EXPECT_EQ(s.saida, c.linha + "\n");
        EXPECT_EQ(responder(porSecos), c.secos);
        EXPECT_EQ(responder(porPontos), c.pontos);
    }
}

// The current contest's results wait for the next contest to count.
TEST_F(Temporada, ResultadoDoAtualContaQuandoOProximoAbre)
{
    const std::string antes = responder(porSecos);
    const teste::Saida s = comando({"concurso", "resultado", "7", "1X211111111111"});
    EXPECT_EQ(s.saida, "resultados do concurso 7 gravados: 1X211111111111; é o concurso atual: conta nos rankings "
                       "quando o próximo for aberto\n");
    EXPECT_EQ(responder(porSecos), antes);
    const teste::Saida abriu = comando({"concurso", "abrir", "8", arquivo("j8.csv", teste::jogosCsv("8 "))});
    EXPECT_EQ(abriu.saida, "concurso 8 aberto com 14 jogos; o 7 passou a jogado, com 2 bolões para os rankings\n");
    // 100's A1 plays 1, X, 2 and then 1s: all 14 right; 300's C1 a triple and
    // 1s, right on the triple and the last 11.
    EXPECT_EQ(responder(porSecos), noRanking(1, cem, "Secos certos: 41 em 3 bolões", "310,00")
                                       + noRanking(2, trezentos, "Secos certos: 11 em 1 bolão", "75,00")
                                       + noRanking(3, duzentos, "Secos certos: 0 em 1 bolão", "150,00"));
    EXPECT_EQ(responder(porPontos), noRanking(1, cem, "Pontos: 42 em 3 bolões", "310,00")
                                        + noRanking(2, trezentos, "Pontos: 12 em 1 bolão", "75,00")
                                        + noRanking(3, duzentos, "Pontos: 0 em 1 bolão", "150,00"));
    EXPECT_EQ(responder(lotericasCom("Cem")), "sem resultados");
}

// The matches file as the format page allows it, and the contest it opens.
TEST_F(Temporada, AbrirComOArquivoComoOFormatoPermite)
{
    const std::string quarenta(40, 'q');
    std::string jogos = "\xEF\xBB\xBFpctx;time2;ordem;pct2;time1;pct1\r\n";
    for (int j = 14; j >= 1; --j) {
        // Sums at both ends of the tolerance, and in tenths with either separator.
        const std::string pct = j == 1   ? "33;F1;1;33;" + quarenta + ";33"
                                : j == 2 ? "30;F2;2;26;C2;45"
                                : j == 3 ? "33,3;F3;3;33.4;C3;33,3"
                                         : "30;F" + std::to_string(j) + ";" + std::to_string(j) + ";25;C"
                                               + std::to_string(j) + ";45";
        jogos += pct + "\r\n\r\n";
    }
    const teste::Saida s = comando({"concurso", "abrir", "8", arquivo("j8.csv", jogos)});
    EXPECT_EQ(s.codigo, 0) << s.erros;
    EXPECT_EQ(s.saida, "concurso 8 aberto com 14 jogos; o 7 passou a jogado, com 2 bolões para os rankings\n");
    // Shown as whole percentages that add up to 100, as they always are.
    std::string esperado = quarenta
                           + "\r\n34\r\n33\r\nF1\r\n33\r\n\r\nC2\r\n44\r\n30\r\nF2\r\n26\r\n\r\nC3\r\n33\r\n"
                             "33\r\nF3\r\n34\r\n";
    for (int j = 4; j <= 14; ++j)
        esperado += "\r\nC" + std::to_string(j) + "\r\n45\r\n30\r\nF" + std::to_string(j) + "\r\n25\r\n";
    EXPECT_EQ(responder(concurso), esperado);
    // The pools of 7 stay for the rankings; 8 has none yet.
    EXPECT_EQ(responder(lotericasCom("Trezentos")), "sem resultados");
    EXPECT_TRUE(responder(porSecos).find(trezentos) != std::string::npos);

    // Without the shares: zeros until the first update.
    std::string semPercentuais = "ordem;time1;time2\n";
    for (int j = 1; j <= 14; ++j)
        semPercentuais += std::to_string(j) + ";A" + std::to_string(j) + ";B" + std::to_string(j) + "\n";
    const teste::Saida nove = comando({"concurso", "abrir", "9", arquivo("j9.csv", semPercentuais)});
    EXPECT_EQ(nove.saida, "concurso 9 aberto com 14 jogos (percentuais zerados até o primeiro concurso percentuais); "
                          "o 8 passou a jogado, com 0 bolões para os rankings\n");
    EXPECT_TRUE(responder(concurso).starts_with("A1\r\n0\r\n0\r\nB1\r\n0\r\n\r\nA2\r\n")) << responder(concurso);
    const teste::Saida p = comando(
        {"concurso", "percentuais", arquivo("p.csv", "ordem;pct1;pctx;pct2\n2;50;25;25\n1;60;20;20\n")});
    EXPECT_EQ(p.saida, "percentuais do concurso 9 atualizados em 2 jogos\n");
    EXPECT_TRUE(responder(concurso).starts_with(
        "A1\r\n60\r\n20\r\nB1\r\n20\r\n\r\nA2\r\n50\r\n25\r\nB2\r\n25\r\n\r\nA3\r\n0\r\n"))
        << responder(concurso);
    const teste::Saida deNovo = comando(
        {"concurso", "percentuais", arquivo("p2.csv", "ordem;pct1;pctx;pct2\n1;60;20;20\n3;1;1;98\n")});
    EXPECT_EQ(deNovo.saida, "percentuais do concurso 9 atualizados em 1 jogo (1 já estava assim)\n");
    const teste::Saida nada = comando(
        {"concurso", "percentuais", arquivo("p3.csv", "ordem;pct1;pctx;pct2\n1;60;20;20\n")});
    EXPECT_EQ(nada.saida, "percentuais do concurso 9: nada mudou (1 jogo já estava assim)\n");
}

// Without a store, opening the first contest makes it; a bad file makes nothing.
TEST_F(Temporada, PrimeiroConcursoCriaOBanco)
{
    const std::string novo = *pasta_ / "novo.db";
    const teste::Saida ruim = teste::rodar(
        {"concurso", "abrir", "--banco", novo, "1", arquivo("r.csv", "ordem;time1;time2\n1;A;B\n")});
    EXPECT_EQ(ruim.codigo, 1);
    EXPECT_FALSE(fs::exists(novo));
    const teste::Saida s = teste::rodar(
        {"concurso", "abrir", "--banco", novo, "1", arquivo("j.csv", teste::jogosCsv())});
    EXPECT_EQ(s.codigo, 0) << s.erros;
    EXPECT_EQ(s.saida, novo + " criado\nconcurso 1 aberto com 14 jogos\n");
    EXPECT_TRUE(responder(novo, concurso).starts_with("Casa 1\r\n45\r\n30\r\nFora 1\r\n25\r\n"));
    EXPECT_EQ(responder(novo, porSecos), "");
    for (const auto& e : fs::directory_iterator(pasta_->caminho()))
        EXPECT_EQ(e.path().filename().string().find(".novo-"), std::string::npos) << e.path();
    // A store already there, as one made meanwhile by another command, is not replaced.
    std::istringstream jogos(teste::jogosCsv("N "));
    const servidor::Mudanca m = servidor::criarComConcurso(banco_, 8, jogos);
    EXPECT_EQ(m.resumo, "concurso 8 aberto com 14 jogos; o 7 passou a jogado, com 2 bolões para os rankings");
    EXPECT_TRUE(responder(porSecos).starts_with(noRanking(1, cem, "Secos certos: 27 em 3 bolões", "310,00")));
}

TEST_F(Temporada, LotericasIncluidasEAtualizadas)
{
    const std::string cabecalho = "codigo;nome;endereco;cidade;uf;telefone\n";
    const teste::Saida s = comando(
        {"lotericas", "importar",
         arquivo("l.csv", cabecalho
                              + "500;Lotérica Nova;Rua E, 5;Olinda;pe;\n"
                                "100;Lotérica Cem Mil;Rua A, 1;Recife;PE;(81) 3000-0001\n"
                                "200;Lotérica Duzentos;Rua B, 2;Natal;RN;(84) 3000-0002\n")});
    EXPECT_EQ(s.codigo, 0) << s.erros;
    EXPECT_EQ(s.saida, "lotéricas: 1 nova, 1 atualizada, 1 já estava assim\n");
    EXPECT_EQ(responder(detalhes("500")), "Lotérica Nova\r\nCódigo: 500\r\nEndereço: Rua E, 5\r\nCidade: Olinda/PE\r\n"
                                          "Telefone: \r\nBolões no concurso 7: 0\r\n");
    EXPECT_EQ(
        responder(lotericasCom("cem mil")),
        "Lotérica Cem Mil - Recife/PE | 0 triplos, 0 duplos | R$ 10,00 a cota | 5 cotas à venda | bolão 4;100\r\n");
}

// A removed shop leaves the searches and its details, keeps its place in the
// rankings, takes no pool, and comes back when imported again.
TEST_F(Temporada, LotericaRemovida)
{
    const std::string rankingAntes = responder(porSecos);
    EXPECT_EQ(comando({"lotericas", "remover", "400"}).saida, "lotérica \"400\" removida\n");
    EXPECT_EQ(responder(detalhes("400")), "");
    EXPECT_EQ(comando({"lotericas", "remover", "200"}).saida,
              "lotérica \"200\" removida; fica nos rankings com 1 bolão de concursos jogados, fora das buscas\n");
    EXPECT_EQ(comando({"lotericas", "remover", "--com-boloes", "100"}).saida,
              "lotérica \"100\" removida (1 bolão retirado do concurso 7); fica nos rankings com 2 bolões de concursos "
              "jogados, fora das buscas\n");
    EXPECT_EQ(comando({"lotericas", "remover", "100"}).saida, "a lotérica \"100\" já estava removida: nada mudou\n");
    EXPECT_EQ(responder(porSecos), rankingAntes);
    for (const std::string& alvo : {detalhes("100"), detalhes("200")})
        EXPECT_EQ(responder(alvo), "") << alvo;
    EXPECT_EQ(
        responder(lotericasCom("Lot%C3%A9rica")),
        "Lotérica Trezentos - Belém/PA | 1 triplo, 0 duplos | R$ 15,00 a cota | 5 cotas à venda | bolão 5;300\r\n");

    const std::string cab = "codigo_loterica;codigo_bolao;preco_cota;cotas;cotas_disponiveis;j1;j2;j3;j4;j5;j6;j7;"
                            "j8;j9;j10;j11;j12;j13;j14\n";
    const std::string boloes = arquivo("b.csv", cab + "100;Z;10;10;5;1;1;1;1;1;1;1;1;1;1;1;1;1;1\n");
    const teste::Saida importar = comando({"importar", boloes});
    EXPECT_EQ(importar.erros, boloes + ":2: lotérica desconhecida: \"100\"\n");
    const teste::Saida substituir = comando({"importar", "--substituir", boloes});
    EXPECT_EQ(substituir.erros, boloes + ":2: lotérica removida: \"100\"\nerro: " + boloes + ": nada foi gravado\n");

    const teste::Saida volta = comando({"lotericas", "importar",
                                        arquivo("l.csv", "codigo;nome;endereco;cidade;uf;telefone\n"
                                                         "100;Lotérica Cem;Rua A, 1;Recife;PE;(81) 3000-0001\n")});
    EXPECT_EQ(volta.saida, "lotéricas: 0 novas, 1 atualizada (1 removida que volta), 0 já estavam assim\n");
    EXPECT_TRUE(responder(detalhes("100")).starts_with("Lotérica Cem\r\nCódigo: 100\r\n"));
    EXPECT_EQ(comando({"importar", boloes}).saida, "1 bolão importado, 0 linhas rejeitadas\n");
}

// The copy: into a folder or over a file, which keeps its mode; it answers as the store does.
TEST_F(Temporada, CopiaDoBanco)
{
    const std::string pasta = *pasta_ / "replica";
    fs::create_directory(pasta);
    const teste::Saida s = comando({"copiar", pasta});
    EXPECT_EQ(s.codigo, 0) << s.erros;
    const std::string copia = pasta + "/temporada.db";
    EXPECT_EQ(s.saida, "cópia consistente de " + banco_ + " gravada em " + copia + "\n");
    for (const std::string& alvo : {concurso, porSecos, porPontos, detalhes("100"), lotericasCom("Lot")})
        EXPECT_EQ(responder(copia, alvo), responder(alvo)) << alvo;

    ::chmod(copia.c_str(), 0640);
    comando({"concurso", "resultado", "6", "22222222222222"});
    EXPECT_EQ(comando({"copiar", copia}).codigo, 0);
    struct stat st {};
    ASSERT_EQ(::stat(copia.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(responder(copia, porSecos), responder(porSecos));
    EXPECT_TRUE(
        responder(copia, porSecos).starts_with(noRanking(1, duzentos, "Secos certos: 14 em 1 bolão", "150,00")));
    for (const auto& e : fs::directory_iterator(pasta))
        EXPECT_EQ(e.path().filename().string(), "temporada.db");
}

}  // namespace

namespace {

// The README's week, on the sample files of data/: each step goes through and says what it did.
TEST(SemanaDoOperador, ComOsArquivosDeExemplo)
{
    const PastaDeTeste pasta("semana");
    const std::string f = pasta / "temporada.db";
    const std::string dados = QUINVARA_FONTES "/data/";
    const std::pair<std::vector<std::string>, std::string> passos[] = {
        {{"concurso", "abrir", "--banco", f, "1", dados + "jogos-exemplo.csv"}, "concurso 1 aberto com 14 jogos"},
        {{"lotericas", "importar", "--banco", f, dados + "lotericas-exemplo.csv"},
         "lotéricas: 3 novas, 0 atualizadas, 0 já estavam assim"},
        {{"importar", "--banco", f, dados + "boloes-exemplo.csv"}, "2 bolões importados, 0 linhas rejeitadas"},
        {{"concurso", "percentuais", "--banco", f, dados + "percentuais-exemplo.csv"},
         "percentuais do concurso 1 atualizados em 3 jogos"},
        {{"importar", "--banco", f, "--substituir", dados + "boloes-exemplo.csv"},
         "concurso 1, 2 lotéricas: 0 bolões novos, 0 substituídos, 2 já estavam no banco, 0 retirados"},
        {{"boloes", "retirar", "--banco", f, "210063", "7"},
         "o bolão \"7\" da lotérica \"210063\" foi retirado do concurso 1"},
        {{"concurso", "resultado", "--banco", f, "1", "1X21X2-1X21X21"},
         "resultados do concurso 1 gravados: 1X21X2-1X21X21; é o concurso atual: conta nos rankings quando o próximo "
         "for aberto"},
        {{"concurso", "abrir", "--banco", f, "2", dados + "jogos-exemplo.csv"},
         "concurso 2 aberto com 14 jogos; o 1 passou a jogado, com 1 bolão para os rankings"},
        {{"concurso", "resultado", "--banco", f, "1", "2X21X2-1X21X21"},
         "resultados do concurso 1 gravados: 2X21X2-1X21X21 (1 jogo corrigido)"},
        {{"lotericas", "remover", "--banco", f, "210008"},
         "lotérica \"210008\" removida; fica nos rankings com 1 bolão de concursos jogados, fora das buscas"},
        {{"copiar", "--banco", f, pasta / "replica.db"},
         "cópia consistente de " + f + " gravada em " + (pasta / "replica.db")},
    };
    for (const auto& [argumentos, linha] : passos) {
        const teste::Saida s = teste::rodar(argumentos);
        EXPECT_EQ(s.codigo, 0) << argumentos[0] << " " << argumentos[1] << ": " << s.erros;
        EXPECT_TRUE(s.saida.ends_with(linha + "\n")) << s.saida;
    }
    EXPECT_TRUE(
        responderDe(pasta / "replica.db", porSecos).starts_with("1º Lotérica Boa Sorte - São Paulo/SP (210008)\r\n"));
}

}  // namespace

namespace {

// A store of version 2, as stores out there are: served as it is, and
// upgraded in place by the first command that writes to it.
TEST(BancoDaVersao2, ServidoComoEstaEAtualizadoPeloPrimeiroComando)
{
    const PastaDeTeste pasta("versao2");
    const std::string banco = teste::montarTemporada(pasta.caminho().string());
    const std::string ranking = responderDe(banco, porSecos);
    const std::string antes = ranking + responderDe(banco, detalhes("200"));
    teste::voltarParaVersao2(banco);
    ASSERT_EQ(teste::versaoDoBanco(banco), 2);
    const std::string bytes = teste::lerArquivo(banco);
    EXPECT_EQ(responderDe(banco, porSecos) + responderDe(banco, detalhes("200")), antes);
    EXPECT_TRUE(teste::lerArquivo(banco) == bytes) << "loading wrote to the store";

    const teste::Saida s = teste::rodar({"lotericas", "remover", "--banco", banco, "200"});
    EXPECT_EQ(s.codigo, 0) << s.erros;
    EXPECT_EQ(s.saida, banco + " atualizado para a versão " + std::to_string(servidor::versaoEsquema)
                           + " do esquema\nlotérica \"200\" removida; fica nos rankings "
                             "com 1 bolão de concursos jogados, fora das buscas\n");
    EXPECT_EQ(teste::versaoDoBanco(banco), servidor::versaoEsquema);
    EXPECT_EQ(responderDe(banco, detalhes("200")), "");
    EXPECT_EQ(responderDe(banco, porSecos), ranking) << "the removed shop keeps its place";
}

}  // namespace
