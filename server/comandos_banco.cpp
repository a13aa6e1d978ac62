#include "server/comandos_banco.h"

#include "server/acervo/banco.h"
#include "server/acervo/boloes_da_loterica.h"
#include "server/acervo/concurso.h"
#include "server/acervo/copia.h"
#include "server/acervo/esquema.h"
#include "server/acervo/importar_csv.h"
#include "server/acervo/lotericas.h"
#include "server/demo/demo.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace servidor {

namespace {

namespace fs = std::filesystem;

std::ifstream abrirArquivo(const std::string& arquivo)
{
    std::error_code erro;
    if (fs::is_directory(arquivo, erro))
        throw ErroBanco("não foi possível ler " + arquivo + ": é uma pasta");
    std::ifstream entrada(arquivo, std::ios::binary);
    if (!entrada)
        throw ErroBanco("não foi possível ler " + arquivo + ": " + std::strerror(errno));
    return entrada;
}

// The store a command writes: there, this program's, and whole, checked
// before anything is written.
std::unique_ptr<Banco> abrirBanco(const std::string& caminho)
{
    if (!fs::exists(caminho))
        throw ErroBanco("o arquivo " + caminho + " não existe (crie-o com concurso abrir ou gerar-demo)");
    auto b = std::make_unique<Banco>(caminho, Banco::Modo::escrita);
    verificarIntegridade(*b);
    return b;
}

using Trabalho = std::function<Mudanca(Banco&, std::istream&)>;

// "jogos.csv:5: motivo", or "jogos.csv: motivo" for the file as a whole.
void dizerRejeicoes(const std::string& arquivo, const std::vector<Rejeicao>& rejeitadas, std::ostream& erros)
{
    for (const Rejeicao& r : rejeitadas)
        erros << arquivo << (r.linha > 0 ? ":" + std::to_string(r.linha) : std::string()) << ": " << r.motivo << "\n";
    erros << "erro: " << arquivo << ": nada foi gravado\n";
}

// One command on a store, with or without a file: its reasons, its line.
int rodar(const std::string& banco, const std::string* arquivo, std::ostream& saida, std::ostream& erros,
          const Trabalho& trabalho)
{
    const std::string onde = arquivo ? *arquivo + ": " : "";
    try {
        std::ifstream entrada;
        if (arquivo)
            entrada = abrirArquivo(*arquivo);
        const auto b = abrirBanco(banco);
        const int antes = verificarEsquema(*b);
        const Mudanca m = trabalho(*b, entrada);
        if (antes < versaoEsquema && verificarEsquema(*b) == versaoEsquema)
            saida << banco << " atualizado para a versão " << versaoEsquema << " do esquema\n";
        if (!m.rejeitadas.empty()) {
            dizerRejeicoes(*arquivo, m.rejeitadas, erros);
            return 1;
        }
        saida << m.resumo << "\n";
        return 0;
    } catch (const Recusa& e) {
        erros << "erro: " << onde << "nada foi gravado: " << e.what() << "\n";
    } catch (const ErroBanco& e) {
        erros << "erro: " << onde << "nada foi gravado: " << e.what() << "\n";
    }
    return 1;
}

int importar(const ComandoImportar& c, std::ostream& saida, std::ostream& erros)
{
    if (c.substituir)
        return rodar(c.banco, &c.arquivo, saida, erros, [](Banco& b, std::istream& csv) {
            RelatorioSubstituicao r = substituirBoloes(b, csv);
            return Mudanca{resumoDaSubstituicao(r), std::move(r.rejeitadas)};
        });
    try {
        const RelatorioImportacao r = importarArquivo(c.banco, c.arquivo);
        if (r.esquemaAtualizado)
            saida << c.banco << " atualizado para a versão " << versaoEsquema << " do esquema\n";
        for (const Rejeicao& rej : r.rejeitadas)
            erros << c.arquivo << ":" << rej.linha << ": " << rej.motivo << "\n";
        saida << resumoDaImportacao(r) << "\n";
        return r.rejeitadas.empty() ? 0 : 1;
    } catch (const ErroBanco& e) {
        erros << "erro: " << e.what() << "\n";
        return 1;
    }
}

int abrir(const ComandoAbrirConcurso& c, std::ostream& saida, std::ostream& erros)
{
    if (fs::exists(c.banco) || fs::is_symlink(c.banco))
        return rodar(c.banco, &c.arquivo, saida, erros,
                     [&](Banco& b, std::istream& jogos) { return abrirConcurso(b, c.numero, jogos); });
    // A new store, made whole beside its place.
    try {
        std::ifstream jogos = abrirArquivo(c.arquivo);
        const Mudanca m = criarComConcurso(c.banco, c.numero, jogos);
        if (m.rejeitadas.empty()) {
            saida << c.banco << " criado\n" << m.resumo << "\n";
            return 0;
        }
        dizerRejeicoes(c.arquivo, m.rejeitadas, erros);
    } catch (const std::runtime_error& e) {
        erros << "erro: " << c.arquivo << ": nada foi gravado: " << e.what() << "\n";
    }
    return 1;
}

int copiar(const ComandoCopiar& c, std::ostream& saida, std::ostream& erros)
{
    try {
        const std::string onde = copiarBanco(c.banco, c.destino);
        saida << "cópia consistente de " << c.banco << " gravada em " << onde << "\n";
        return 0;
    } catch (const ErroBanco& e) {
        erros << "erro: nada foi copiado: " << e.what() << "\n";
        return 1;
    }
}

Mudanca so(std::string resumo)
{
    return {std::move(resumo), {}};
}

}  // namespace

std::optional<int> executarNoBanco(const Comando& comando, std::ostream& saida, std::ostream& erros)
{
    if (const auto* c = std::get_if<ComandoImportar>(&comando))
        return importar(*c, saida, erros);
    if (const auto* c = std::get_if<ComandoAbrirConcurso>(&comando))
        return abrir(*c, saida, erros);
    if (const auto* c = std::get_if<ComandoPercentuais>(&comando))
        return rodar(c->banco, &c->arquivo, saida, erros, &atualizarPercentuais);
    if (const auto* c = std::get_if<ComandoResultado>(&comando))
        return rodar(c->banco, nullptr, saida, erros,
                     [&](Banco& b, std::istream&) { return gravarResultados(b, c->numero, c->resultados); });
    if (const auto* c = std::get_if<ComandoImportarLotericas>(&comando))
        return rodar(c->banco, &c->arquivo, saida, erros, &importarLotericas);
    if (const auto* c = std::get_if<ComandoRemoverLoterica>(&comando))
        return rodar(c->banco, nullptr, saida, erros,
                     [&](Banco& b, std::istream&) { return so(removerLoterica(b, c->codigo, c->comBoloes)); });
    if (const auto* c = std::get_if<ComandoRetirarBoloes>(&comando))
        return rodar(c->banco, nullptr, saida, erros, [&](Banco& b, std::istream&) {
            return so(c->codigoBolao ? retirarBolao(b, c->loterica, *c->codigoBolao)
                                     : retirarBoloesDaLoterica(b, c->loterica));
        });
    if (const auto* c = std::get_if<ComandoCopiar>(&comando))
        return copiar(*c, saida, erros);
    if (const auto* g = std::get_if<ComandoGerarDemo>(&comando)) {
        gerarDemoEmArquivo(g->banco);
        saida << "conjunto de demonstração gravado em " << g->banco << "\n";
        return 0;
    }
    return std::nullopt;
}

}  // namespace servidor
