#include "server/comando_chaves.h"

#include "server/acervo/banco.h"
#include "server/acervo/esquema.h"
#include "server/base/formato.h"
#include "server/publicacao/chaves.h"

#include <ctime>
#include <filesystem>

namespace servidor {

namespace {

constexpr const char* uso =
    "uso: quinvara-servidor chaves criar|trocar|revogar --banco F LOTERICA\n"
    "     quinvara-servidor chaves listar --banco F";

std::string quando(std::int64_t segundos)
{
    const std::time_t t = std::time_t(segundos);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char texto[32];
    std::strftime(texto, sizeof texto, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return texto;
}

// A store that is not there is a mistake to name, not one to create.
Banco abrir(const ComandoChaves& c)
{
    if (!std::filesystem::exists(c.banco))
        throw ErroBanco("o arquivo " + c.banco + " não existe (crie-o com gerar-demo)");
    return Banco(c.banco, c.acao == ComandoChaves::Acao::listar ? Banco::Modo::leitura : Banco::Modo::escrita);
}

int novaChave(const ComandoChaves& c, Banco& b, std::ostream& saida, std::ostream& erros)
{
    const bool atualizar = verificarEsquema(b) != versaoEsquema;
    const bool trocar = c.acao == ComandoChaves::Acao::trocar;
    const std::string chave = trocar ? trocarChave(b, c.loterica) : criarChave(b, c.loterica);
    if (atualizar)
        erros << c.banco << " atualizado para a versão " << versaoEsquema << " do esquema\n";
    saida << chave << std::endl;
    erros << (trocar ? "chave nova da lotérica " : "chave da lotérica ") << c.loterica
          << (trocar ? "; a anterior já não abre nada" : "")
          << ". Ela não fica guardada em parte alguma: entregue-a agora à lotérica.\n";
    return 0;
}

}  // namespace

OuErro<ComandoChaves> lerComandoChaves(std::span<const std::string> soltos, const std::optional<std::string>& banco,
                                       bool outras)
{
    if (soltos.size() < 2 || !banco || outras)
        return Erro{uso};
    ComandoChaves c;
    c.banco = *banco;
    const std::string& acao = soltos[1];
    if (acao == "listar") {
        if (soltos.size() != 2)
            return Erro{uso};
        c.acao = ComandoChaves::Acao::listar;
        return c;
    }
    if (acao == "criar")
        c.acao = ComandoChaves::Acao::criar;
    else if (acao == "trocar")
        c.acao = ComandoChaves::Acao::trocar;
    else if (acao == "revogar")
        c.acao = ComandoChaves::Acao::revogar;
    else
        return Erro{"comando desconhecido: chaves " + acao + "\n" + uso};
    if (soltos.size() != 3 || soltos[2].empty())
        return Erro{uso};
    c.loterica = soltos[2];
    return c;
}

int executarChaves(const ComandoChaves& c, std::ostream& saida, std::ostream& erros)
{
    try {
        Banco b = abrir(c);
        switch (c.acao) {
        case ComandoChaves::Acao::criar:
        case ComandoChaves::Acao::trocar:
            return novaChave(c, b, saida, erros);
        case ComandoChaves::Acao::revogar:
            revogarChave(b, c.loterica);
            saida << "chave da lotérica " << c.loterica << " revogada" << std::endl;
            return 0;
        case ComandoChaves::Acao::listar: {
            const auto chaves = listarChaves(b);
            for (const ChaveGuardada& k : chaves)
                saida << k.loterica << "  criada em " << quando(k.criada) << "\n";
            saida << contagem(std::int64_t(chaves.size()), "lotérica com chave", "lotéricas com chave") << std::endl;
            return 0;
        }
        }
    } catch (const ErroBanco& e) {
        erros << "erro: " << e.what() << "\n";
    }
    return 1;
}

}  // namespace servidor
