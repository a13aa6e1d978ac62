#include "server/executar.h"

#include "server/banco.h"
#include "server/carregar_acervo.h"
#include "server/demo.h"
#include "server/esquema.h"
#include "server/formato.h"
#include "server/importar_csv.h"
#include "server/linha_comando.h"
#include "server/servidor_http.h"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <pthread.h>
#include <unistd.h>

namespace servidor {

namespace {

Acervo acervoDe(const std::optional<std::string>& caminho)
{
    if (!caminho) {
        Banco memoria(":memory:", Banco::Modo::criar);
        gerarDemo(memoria);
        return carregarAcervo(memoria);
    }
    if (!std::filesystem::exists(*caminho))
        throw ErroBanco("o arquivo " + *caminho + " não existe (crie-o com gerar-demo)");
    Banco banco(*caminho, Banco::Modo::leitura);
    return carregarAcervo(banco);
}

int servir(const ComandoServir& c, std::ostream& saida, std::ostream& erros)
{
    const Acervo acervo = acervoDe(c.banco);
    // Blocked here, before any thread starts, so that only sigwait sees them.
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGINT);
    sigaddset(&sinais, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);

    ServidorHttp http(acervo, &saida);
    const int porta = c.porta == 0 ? http.vincularPortaLivre(c.endereco)
                                   : (http.vincular(c.endereco, c.porta) ? c.porta : -1);
    if (porta < 0) {
        erros << "não foi possível escutar em " << c.endereco << ":" << c.porta << "\n";
        if (c.porta < 1024 && geteuid() != 0)
            erros << "portas abaixo de 1024 pedem root; tente --porta 8455\n";
        return 1;
    }
    if (!c.banco)
        saida << "sem --banco: conjunto de demonstração gerado em memória\n";
    saida << "concurso " << acervo.concurso << ": " << milhares(std::int64_t(acervo.boloes.size()))
          << " bolões de " << milhares(std::int64_t(acervo.lotericas.size())) << " lotéricas\n"
          << "escutando em http://" << c.endereco << ":" << porta << std::endl;

    std::atomic<bool> sinalRecebido = false;
    std::thread vigia([&] {
        int sinal = 0;
        sigwait(&sinais, &sinal);
        sinalRecebido = true;
        http.parar();
    });
    const bool escutou = http.escutar();
    // The loop may also end on its own (a failed listen): wake the watcher.
    if (!sinalRecebido)
        pthread_kill(vigia.native_handle(), SIGTERM);
    vigia.join();
    if (!escutou && !sinalRecebido) {
        erros << "o servidor parou de escutar\n";
        return 1;
    }
    return 0;
}

int importar(const ComandoImportar& c, std::ostream& saida, std::ostream& erros)
{
    const RelatorioImportacao r = importarArquivo(c.banco, c.arquivo);
    if (r.esquemaAtualizado)
        saida << c.banco << " atualizado para a versão " << versaoEsquema << " do esquema\n";
    for (const Rejeicao& rej : r.rejeitadas)
        erros << c.arquivo << ":" << rej.linha << ": " << rej.motivo << "\n";
    saida << resumoDaImportacao(r) << "\n";
    return r.rejeitadas.empty() ? 0 : 1;
}

}  // namespace

int executar(std::span<const std::string> argumentos, std::ostream& saida, std::ostream& erros)
{
    const auto comando = lerLinhaDeComando(argumentos);
    if (const Erro* e = std::get_if<Erro>(&comando)) {
        erros << e->motivo << "\n\n" << textoDeAjuda();
        return 2;
    }
    try {
        const Comando& c = std::get<Comando>(comando);
        if (std::holds_alternative<ComandoAjuda>(c)) {
            saida << textoDeAjuda();
            return 0;
        }
        if (const auto* g = std::get_if<ComandoGerarDemo>(&c)) {
            gerarDemoEmArquivo(g->banco);
            saida << "conjunto de demonstração gravado em " << g->banco << "\n";
            return 0;
        }
        if (const auto* i = std::get_if<ComandoImportar>(&c))
            return importar(*i, saida, erros);
        return servir(std::get<ComandoServir>(c), saida, erros);
    } catch (const std::exception& e) {
        erros << "erro: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace servidor
