#include "server/executar.h"

#include "server/acervo/banco.h"
#include "server/acervo/carregar_acervo.h"
#include "server/demo/demo.h"
#include "server/http/escuta.h"
#include "server/comandos_banco.h"
#include "server/linha_comando.h"
#include "server/acervo/recarga.h"
#include "server/base/registro.h"
#include "server/http/servidor_http.h"
#include "server/protocolo/atender.h"
#include "server/servir_publicacao.h"

#include <systemd/sd-daemon.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>

#include <pthread.h>
#include <unistd.h>

namespace servidor {

namespace {

// How long the requests in flight get to end once a stop is asked for.
constexpr auto prazoDeParada = std::chrono::seconds(5);

std::string esteExecutavel()
{
    std::error_code erro;
    const auto caminho = std::filesystem::read_symlink("/proc/self/exe", erro);
    return erro ? std::string("quinvara-servidor") : caminho.string();
}

void explicarFalha(const ComandoServir& c, const FalhaDeEscuta& f, std::ostream& erros)
{
    erros << "não foi possível escutar em " << c.endereco << ":" << c.porta << ": " << f.motivo << "\n";
    if (f.erro == EACCES && c.porta < 1024)
        erros << "portas abaixo de 1024 pedem privilégio; o que funciona:\n"
                 "  - o serviço do sistema, que recebe o socket pronto do systemd:\n"
                 "      systemctl enable --now quinvara-servidor.socket\n"
                 "  - rodar como root;\n"
                 "  - ou dar ao programa só essa capacidade:\n"
                 "      sudo setcap cap_net_bind_service=+ep "
              << esteExecutavel() << "\n";
}

// Blocked here, before any thread starts, so that only sigwait sees them.
sigset_t bloquearSinais()
{
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGINT);
    sigaddset(&sinais, SIGTERM);
    sigaddset(&sinais, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
    // A client gone mid-answer, or a log reader gone, is an error to handle, not an end.
    std::signal(SIGPIPE, SIG_IGN);
    return sinais;
}

// The shipped limits, with no more connections than the descriptors allow:
// each thread keeps two of its own, and the store, the log and the
// listening socket some more.
LimitesHttp limitesDestaMaquina()
{
    LimitesHttp limites;
    if (const long arquivos = elevarLimiteDeArquivos(); arquivos > 0)
        limites.conexoes = unsigned(std::clamp<long>(arquivos - 64 - 2 * long(fiosDe(limites)), 16, limites.conexoes));
    return limites;
}

struct EscutaAberta final {
    Escuta escuta;
    bool doSystemd = false;
    std::optional<Escuta> publicacaoDoSystemd;  // the shops' socket, when its unit passed it too
};

// The socket systemd passed, or one of our own.
std::optional<EscutaAberta> abrirEscutaDoServidor(const ComandoServir& c, std::ostream& erros)
{
    if (auto passada = escutasDoSystemd()) {
        if (const Erro* e = std::get_if<Erro>(&*passada)) {
            erros << "erro: " << e->motivo << "\n";
            return std::nullopt;
        }
        const auto& escutas = std::get<EscutasDoSystemd>(*passada);
        return EscutaAberta{escutas.jogadores, true, escutas.publicacao};
    }
    auto aberta = abrirEscuta(c.endereco, c.porta);
    if (const auto* f = std::get_if<FalhaDeEscuta>(&aberta)) {
        explicarFalha(c, *f, erros);
        return std::nullopt;
    }
    return EscutaAberta{std::get<Escuta>(aberta), false, std::nullopt};
}

// The pools served: the store on disk, kept up to date, or the demo in memory.
struct Acervos final {
    std::unique_ptr<Recarga> recarga;
    std::unique_ptr<AcervoServido> emMemoria;
    const AcervoServido* servido = nullptr;
};

Acervos abrirAcervos(const ComandoServir& c, Registro& avisos, std::ostream& saida)
{
    Acervos a;
    if (!c.banco) {
        Banco memoria(":memory:", Banco::Modo::criar);
        gerarDemo(memoria);
        a.emMemoria = std::make_unique<AcervoServido>(std::make_shared<const Acervo>(carregarAcervo(memoria)));
        a.servido = a.emMemoria.get();
        saida << "sem --banco: conjunto de demonstração gerado em memória\n";
        return a;
    }
    if (c.demoSeFaltar && !std::filesystem::exists(*c.banco)) {
        gerarDemoEmArquivo(*c.banco);
        saida << "conjunto de demonstração gravado em " << *c.banco << "\n";
    }
    a.recarga = std::make_unique<Recarga>(*c.banco, [&avisos](std::string t) { avisos.escrever(std::move(t)); });
    a.servido = &a.recarga->servido();
    return a;
}

// SIGHUP reloads; the signal that stops is returned.
int esperarParada(const sigset_t& sinais, Recarga* recarga, Registro& avisos)
{
    int sinal = 0;
    for (;;) {
        sigwait(&sinais, &sinal);
        if (sinal != SIGHUP)
            return sinal;
        if (recarga)
            recarga->pedir();
        else
            avisos.escrever("SIGHUP: sem --banco, nada a recarregar");
    }
}

void encerrar(int sinal, ServidorHttp& http, Acervos& acervos, Registro& acesso, Registro& avisos)
{
    ::sd_notify(0, "STOPPING=1");
    avisos.escrever(std::string(sinal == SIGINT ? "SIGINT" : "SIGTERM") + ": parando");
    http.parar(prazoDeParada);
    acervos.recarga.reset();
    acesso.encerrar(std::chrono::seconds(1));
    if (const std::uint64_t perdidas = acesso.descartadas(); perdidas > 0)
        avisos.escrever("registro de acesso: " + std::to_string(perdidas)
                        + (perdidas == 1 ? " linha descartada" : " linhas descartadas")
                        + " ao todo (a saída não dava vazão)");
    avisos.escrever("parado");
    avisos.encerrar(std::chrono::seconds(1));
}

int servir(const ComandoServir& c, std::ostream& saida, std::ostream& erros)
{
    const sigset_t sinais = bloquearSinais();
    const LimitesHttp limites = limitesDestaMaquina();
    const std::optional<EscutaAberta> aberta = abrirEscutaDoServidor(c, erros);
    if (!aberta)
        return 1;
    const Escuta& escuta = aberta->escuta;
    const EscutaDaPublicacao escutaDaPublicacao = abrirEscutaDaPublicacao(c, aberta->publicacaoDoSystemd, erros);
    const auto fecharEscutas = [&] {
        ::close(escuta.fd);
        if (escutaDaPublicacao.escuta)
            ::close(escutaDaPublicacao.escuta->fd);
    };
    if (!escutaDaPublicacao.ok) {
        ::close(escuta.fd);
        return 1;
    }

    // Written straight to the descriptors from here on, by threads that never
    // hold up the serving: a reader that stops reading loses lines, not answers.
    Registro avisos(STDERR_FILENO);
    Registro acesso(STDOUT_FILENO);
    Acervos acervos;
    try {
        acervos = abrirAcervos(c, avisos, saida);
    } catch (...) {
        fecharEscutas();
        throw;
    }
    // A publication committed is served at once, not at the watch's next look.
    Recarga* recarga = acervos.recarga.get();
    const auto publicacao = publicacaoNoAr(c, escutaDaPublicacao, acesso, [recarga] {
        if (recarga)
            recarga->pedir("publicação");
    });

    saida << resumo(*acervos.servido->atual()) << "\n"
          << "escutando em http://" << escuta.endereco << (aberta->doSystemd ? " (socket do systemd)" : "") << "\n";
    if (publicacao)
        saida << "publicação em http://" << publicacao->escuta.endereco
              << (publicacao->doSystemd ? " (socket do systemd)" : "") << "\n";
    saida << std::flush;

    const AtendenteLoteca loteca(*acervos.servido);
    ServidorHttp http(loteca, &acesso, limites);
    const bool iniciado = publicacao
                              ? http.iniciar(escuta.fd, Ouvinte{publicacao->escuta.fd, publicacao->atendente.get(),
                                                                limitesDaPublicacao()})
                              : http.iniciar(escuta.fd);
    if (!iniciado) {
        erros << "erro: a camada HTTP não pôde começar a servir\n";
        return 1;
    }
    ::sd_notify(0, "READY=1");
    encerrar(esperarParada(sinais, acervos.recarga.get(), avisos), http, acervos, acesso, avisos);
    return 0;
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
        if (const auto* a = std::get_if<ComandoAjuda>(&c)) {
            saida << textoDeAjuda(a->comando);
            return 0;
        }
        if (std::holds_alternative<ComandoVersao>(c)) {
            saida << textoDeVersao();
            return 0;
        }
        if (const auto codigo = executarNoBanco(c, saida, erros))
            return *codigo;
        if (const auto* k = std::get_if<ComandoChaves>(&c))
            return executarChaves(*k, saida, erros);
        return servir(std::get<ComandoServir>(c), saida, erros);
    } catch (const std::exception& e) {
        erros << "erro: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace servidor
