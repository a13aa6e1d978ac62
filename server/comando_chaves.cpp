#include "server/comando_chaves.h"

#include "server/acervo/banco.h"
#include "server/acervo/esquema.h"
#include "server/base/formato.h"
#include "server/publicacao/chaves.h"

#include <ctime>
#include <filesystem>

namespace servidor {

namespace {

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

ComandoChaves comandoChaves(const std::string& acao, const std::string& banco, const std::string& loterica)
{
    using A = ComandoChaves::Acao;
    const A a = acao == "criar" ? A::criar : acao == "trocar" ? A::trocar : acao == "revogar" ? A::revogar : A::listar;
    return ComandoChaves{a, banco, loterica};
}

std::string ajudaDasChaves()
{
    return "Pode ser feito com o servidor no ar: o próximo pedido da lotérica já vê a\n"
           "mudança. Um erro vai para a saída de erros, e então nada é gravado (saída 1).\n";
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
