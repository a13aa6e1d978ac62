// The whole listing path: a pool search whose answer of N lines comes from an
// HTTP server on loopback, from the press of "Pesquisar" to the first paint of
// the filled result list, beside the plainest way of doing the same with
// libcurl and Qt: a bare easy perform into a buffer, the text decoded, split
// at CR LF and handed to a QStringListModel shown in a QListView.
//
// Every round runs in a process of its own, the two sides alternating, so
// that the first listing of a fresh heap ("fria") is what it is for a player;
// the steady state ("quente") is measured in one process per side after a
// round of warm-up. Peak memory is the growth of the peak resident size over
// a fresh round, against the UTF-16 size of the lines listed.
//
//   bench_caminho [linhas...] [--frias N] [--quentes N] [--so nossa|referencia]
//
// "--so" runs one side only, for a profiler.
// The server lives in this process; the children are this executable again:
//   bench_caminho --filho nossa|referencia PORTA LINHAS RODADAS
#include "board/tabuleiro.h"
#include "common/fontes.h"
#include "common/lista_texto.h"
#include "common/mensageiro.h"
#include "common/relogio.h"
#include "net/enviar_requisicao.h"
#include "search/pesquisas.h"

#include "bench/comum/medidas.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QTest>

#include <curl/curl.h>
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Relogio_ = std::chrono::steady_clock;

// Lines of 60 characters, two of them outside ASCII, each with its own shop
// code: 4,000,000 of them (248 MB) stay under a limit of 256 MiB an answer.
std::string resposta(int linhas)
{
    std::string texto;
    texto.reserve(std::size_t(linhas) * 64);
    for (int i = 0; i < linhas; ++i) {
        // 60 characters in 62 bytes; the code has seven digits up to 9,000,000 lines.
        texto += "Lotérica Boa Sorte - São Paulo/SP - 3 duplos - R$ 12;";
        texto += std::to_string(1000000 + i);
        texto += "\r\n";
    }
    return texto;
}

// The lines' size as UTF-16, CR LF left out.
double utf16PorLinha()
{
    return 60 * 2;
}

// --- memory -----------------------------------------------------------------

long long kbDe(const char* campo)
{
    std::ifstream status("/proc/self/status");
    std::string linha;
    while (std::getline(status, linha))
        if (linha.rfind(campo, 0) == 0)
            return std::atoll(linha.c_str() + std::strlen(campo));
    return -1;
}

// Makes the peak resident size the present one, so a round's own peak can be read.
void zerarPico()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// --- the two sides, in a child process --------------------------------------

class MensageiroContador final : public Mensageiro {
public:
    void informar(const QString&) override { ++mensagens; }
    bool perguntar(const QString&) override { return true; }
    int mensagens = 0;
};

class RelogioDoBench final : public Relogio {
public:
    float segundosDesdeMeiaNoite() const override { return 45296.52f; }
};

// Raised once the list's lines are painted, after a round has filled it.
class VigiaPintura final : public QObject {
public:
    VigiaPintura(QWidget* area, QAbstractItemModel* modelo) : modelo_(modelo) { area->installEventFilter(this); }
    bool pintou = false;
    bool eventFilter(QObject*, QEvent* evento) override
    {
        if (evento->type() == QEvent::Paint && modelo_->rowCount() > 0)
            pintou = true;
        return false;
    }

private:
    QAbstractItemModel* modelo_;
};

void esperarPintura(VigiaPintura& vigia)
{
    while (!vigia.pintou)
        QApplication::processEvents();
}

std::size_t guardar(char* dados, std::size_t tamanho, std::size_t quantos, void* alvo)
{
    static_cast<QByteArray*>(alvo)->append(dados, qsizetype(tamanho * quantos));
    return tamanho * quantos;
}

struct Rodada {
    double ms;
    long long picoKb;
    int linhas;
};

// A window as big as the main one, with the list where List1 stands.
QWidget* janelaDoBench()
{
    auto* janela = new QWidget;
    janela->resize(1165, 760);
    return janela;
}

template <typename Preparar, typename Rodar> std::vector<Rodada> rodadas(int quantas, Preparar preparar, Rodar rodar)
{
    std::vector<Rodada> feitas;
    for (int r = 0; r < quantas; ++r) {
        preparar();
        QApplication::processEvents();
        zerarPico();
        const long long antes = kbDe("VmRSS:");
        const auto inicio = Relogio_::now();
        const int linhas = rodar();
        const double ms = std::chrono::duration<double, std::milli>(Relogio_::now() - inicio).count();
        feitas.push_back({ms, kbDe("VmHWM:") - antes, linhas});
    }
    return feitas;
}

std::vector<Rodada> rodarNossa(int porta, int quantas)
{
    registrarSubstitutosDeFonte();
    QWidget* janela = janelaDoBench();
    auto* lista = new ListaTexto(janela);
    lista->setFont(fonteSans(13.5));
    lista->setGeometry(8, 448, 913, 220);
    auto* rotulo = new QLabel(janela);
    rotulo->setGeometry(8, 668, 300, 16);
    auto* combo1 = new QComboBox(janela);
    auto* combo2 = new QComboBox(janela);
    auto* text2 = new QLineEdit(janela);
    MensageiroContador mensageiro;
    TransporteCurl transporte(mensageiro);
    RelogioDoBench relogio;
    Tabuleiro tabuleiro;
    Pesquisas::Contexto contexto;
    contexto.transporte = &transporte;
    contexto.mensageiro = &mensageiro;
    contexto.relogio = &relogio;
    contexto.base = u"http://127.0.0.1:"_s + QString::number(porta);
    contexto.user = u"1234"_s;
    contexto.tabuleiro = &tabuleiro;
    contexto.coresMarcas = [] { return CoresMarcas{0x00FF0000, 0x0000FFFF, 0x000000FF}; };
    Pesquisas pesquisas({lista, rotulo, combo1, combo2, text2, janela}, std::move(contexto));
    janela->show();
    (void)QTest::qWaitForWindowExposed(janela);
    VigiaPintura vigia(lista->viewport(), lista->model());
    auto feitas = rodadas(
        quantas,
        [&] {
            lista->limpar();
            vigia.pintou = false;
        },
        [&] {
            pesquisas.pesquisarBoloes();
            if (lista->quantidade() == 0)
                return -1;
            esperarPintura(vigia);
            return mensageiro.mensagens == 0 ? lista->quantidade() : -1;
        });
    delete janela;
    return feitas;
}

std::vector<Rodada> rodarReferencia(int porta, int quantas)
{
    registrarSubstitutosDeFonte();
    QWidget* janela = janelaDoBench();
    auto* vista = new QListView(janela);
    vista->setFont(fonteSans(13.5));
    vista->setGeometry(8, 448, 913, 220);
    vista->setUniformItemSizes(true);
    QStringListModel modelo;
    vista->setModel(&modelo);
    janela->show();
    (void)QTest::qWaitForWindowExposed(janela);
    const std::string url = "http://127.0.0.1:" + std::to_string(porta) + "/loteca.php?PesquisarJogos";
    curl_global_init(CURL_GLOBAL_DEFAULT);
    VigiaPintura vigia(vista->viewport(), &modelo);
    auto feitas = rodadas(
        quantas,
        [&] {
            modelo.setStringList({});
            vigia.pintou = false;
        },
        [&] {
            QByteArray corpo;
            CURL* c = curl_easy_init();
            curl_easy_setopt(c, CURLOPT_URL, url.c_str());
            curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, guardar);
            curl_easy_setopt(c, CURLOPT_WRITEDATA, &corpo);
            const bool ok = curl_easy_perform(c) == CURLE_OK;
            curl_easy_cleanup(c);
            QStringList linhas = QString::fromUtf8(corpo).split(u"\r\n"_s);
            corpo = QByteArray();
            linhas.removeLast();
            modelo.setStringList(linhas);
            linhas = QStringList();
            if (modelo.rowCount() == 0)
                return -1;
            esperarPintura(vigia);
            return ok ? int(modelo.rowCount()) : -1;
        });
    delete janela;
    return feitas;
}

int filho(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacao(argc, argv);
    const std::string lado = argv[2];
    const int porta = std::atoi(argv[3]);
    const int quantas = std::atoi(argv[5]);
    const auto feitas = lado == "referencia" ? rodarReferencia(porta, quantas) : rodarNossa(porta, quantas);
    for (const Rodada& r : feitas)
        std::printf("%.3f %lld %d\n", r.ms, r.picoKb, r.linhas);
    return 0;
}

// --- the parent: server, children, figures ----------------------------------

std::vector<Rodada> emOutroProcesso(const char* eu, const char* lado, int porta, int linhas, int quantas)
{
    int canos[2];
    if (pipe(canos) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(canos[1], STDOUT_FILENO);
        close(canos[0]);
        close(canos[1]);
        const std::string p = std::to_string(porta), l = std::to_string(linhas), q = std::to_string(quantas);
        execl(eu, eu, "--filho", lado, p.c_str(), l.c_str(), q.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(canos[1]);
    std::string saida;
    char bloco[4096];
    for (ssize_t n; (n = read(canos[0], bloco, sizeof bloco)) > 0;)
        saida.append(bloco, std::size_t(n));
    close(canos[0]);
    int estado = 0;
    waitpid(pid, &estado, 0);
    std::vector<Rodada> feitas;
    std::istringstream linhasDaSaida(saida);
    Rodada r{};
    while (linhasDaSaida >> r.ms >> r.picoKb >> r.linhas)
        feitas.push_back(r);
    return feitas;
}

struct Medidas {
    std::vector<double> ms;
    std::vector<double> bytesPorLinha;
    bool certo = true;
};

void juntar(Medidas& m, const std::vector<Rodada>& feitas, int linhas, bool comMemoria)
{
    if (feitas.empty())
        m.certo = false;
    for (const Rodada& r : feitas) {
        m.certo = m.certo && r.linhas == linhas;
        m.ms.push_back(r.ms);
        if (comMemoria)
            m.bytesPorLinha.push_back(double(r.picoKb) * 1024 / linhas);
    }
}

double minimo(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 6 && std::strcmp(argv[1], "--filho") == 0)
        return filho(argc, argv);

    std::vector<int> tamanhos;
    int frias = 5, quentes = 7;
    std::string so;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--so") == 0 && i + 1 < argc)
            so = argv[++i];
        else if (std::strcmp(argv[i], "--frias") == 0 && i + 1 < argc)
            frias = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--quentes") == 0 && i + 1 < argc)
            quentes = std::atoi(argv[++i]);
        else
            tamanhos.push_back(std::atoi(argv[i]));
    }
    if (tamanhos.empty())
        tamanhos = {10000, 100000, 1000000, 4000000};

    std::string corpo;
    httplib::Server servidor;
    servidor.Get(R"(/.*)", [&corpo](const httplib::Request&, httplib::Response& r) {
        r.set_content_provider(corpo.size(), "text/plain; charset=utf-8",
                               [&corpo](std::size_t desde, std::size_t quanto, httplib::DataSink& saida) {
                                   return saida.write(corpo.data() + desde, std::min<std::size_t>(quanto, 1 << 20));
                               });
    });
    const int porta = servidor.bind_to_any_port("127.0.0.1");
    std::thread fio([&servidor] { servidor.listen_after_bind(); });
    while (!servidor.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const std::vector<std::string> lados = {"referencia", "nossa"};
    std::printf("the whole listing path: request on loopback to the first paint of the filled list\n"
                "  ours     = pesquisarBoloes: TransporteCurl, the listing rule, ListaTexto\n"
                "  baseline = bare libcurl into a buffer, fromUtf8, split at CR LF, QStringListModel\n"
                "cold: every round in a fresh process; warm: one process, after a round of warm-up\n");
    std::printf("%9s %-5s %-8s %21s %8s %8s   %s\n", "lines", "heap", "side", "ms min / median", "ratio", "ratio",
                "peak bytes a line");
    std::printf("%9s %-5s %-8s %21s %8s %8s   %s\n", "", "", "", "", "min", "median", "(x UTF-16 of the lines)");
    std::map<int, double> porLinha;
    bool tudoCerto = true;
    for (const int linhas : tamanhos) {
        corpo = resposta(linhas);
        // The biggest answers take long and much memory: fewer rounds.
        const int f = linhas >= 4000000 ? std::min(frias, 3) : frias;
        const int q = linhas >= 4000000 ? std::min(quentes, 3) : quentes;
        std::map<std::string, Medidas> fria, quente;
        for (int r = 0; r < f; ++r) {
            for (std::size_t k = 0; k < lados.size(); ++k) {
                const std::string& lado = lados[(k + std::size_t(r)) % lados.size()];  // the order turns
                if (so.empty() || so == lado)
                    juntar(fria[lado], emOutroProcesso(argv[0], lado.c_str(), porta, linhas, 1), linhas, true);
            }
        }
        for (const std::string& lado : lados) {
            if (!so.empty() && so != lado)
                continue;
            auto feitas = emOutroProcesso(argv[0], lado.c_str(), porta, linhas, q + 1);
            if (!feitas.empty())
                feitas.erase(feitas.begin());
            juntar(quente[lado], feitas, linhas, false);
        }
        if (!so.empty())
            continue;
        for (const auto* medidas : {&fria, &quente}) {
            const bool ehFria = medidas == &fria;
            const Medidas& base = medidas->at("referencia");
            for (const std::string& lado : lados) {
                const Medidas& m = medidas->at(lado);
                tudoCerto = tudoCerto && m.certo;
                const char* nome = lado == "referencia" ? "baseline" : "ours";
                std::printf("%9d %-5s %-8s %9.1f / %9.1f", linhas, ehFria ? "cold" : "warm", nome, minimo(m.ms),
                            bench::mediana(m.ms));
                if (lado == "referencia")
                    std::printf(" %8s %8s", "", "");
                else
                    std::printf(" %8.2f %8.2f", minimo(m.ms) / minimo(base.ms),
                                bench::mediana(m.ms) / bench::mediana(base.ms));
                if (ehFria) {
                    const double b = bench::mediana(m.bytesPorLinha);
                    std::printf("   %7.1f (%4.2fx)", b, b / utf16PorLinha());
                }
                std::printf("%s\n", m.certo ? "" : "   NOT EVERY LINE LISTED");
            }
        }
        porLinha[linhas] = bench::mediana(fria["nossa"].ms) / linhas;
        std::fflush(stdout);
    }
    if (porLinha.count(100000)) {
        std::printf("linearity, ours cold, time a line against 100,000 lines:");
        for (const auto& [linhas, t] : porLinha)
            std::printf("  %d: %.2f", linhas, t / porLinha[100000]);
        std::printf("\n");
    }
    std::printf("targets at 1,000,000 lines: ours / baseline <= 0.80 cold and warm; peak <= 1.50 x UTF-16\n");
    servidor.stop();
    fio.join();
    if (!tudoCerto) {
        std::fprintf(stderr, "a round did not list every line\n");
        return 1;
    }
    return 0;
}
