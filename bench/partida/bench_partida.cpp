// Start-up as whole processes, to the first frame of the main window:
//   - the program (partida_quinvara: app/main.cpp's start-up against a server
//     on loopback that answers a 14-block contest);
//   - a bare Qt program that builds the same widget tree (partida_igual, from
//     the description the program wrote of its own window; both descriptions
//     are compared first), without the program, libcurl or the request;
//   - a bare Qt program with one empty main window (partida_vazia), for
//     reference.
// Each is timed from fork to its first frame (the first expose, painted, the
// X server in sync); peak resident memory from wait4. They alternate, and
// before each start the X server is left idle: the previous client's windows
// gone, a pause, and a round trip of our own.
//
//   bench_partida [rodadas] [pausa_ms] [libcurl...]
//   under Xvfb (DISPLAY set) or QT_QPA_PLATFORM=offscreen; each further
//   libcurl named (e.g. libcurl-gnutls.so.4) adds a line: the same widgets
//   with a bare request through that flavour instead.
#include "bench/comum/medidas.h"

#include <httplib.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

long long agora()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

struct Medida {
    double quadroMs = 0;  // fork to the first frame painted
    double exposeMs = 0;  // fork to the arrival of the first expose
    double maxRssKb = 0;
    bool ok = false;
};

// fork, exec, the child's two moments through a pipe, wait4.
Medida rodar(std::vector<std::string> argumentos)
{
    int canal[2];
    if (::pipe2(canal, O_CLOEXEC) != 0)
        return {};
    argumentos.push_back("--marca");
    argumentos.push_back(std::to_string(canal[1]));
    std::vector<char*> argv;
    for (std::string& a : argumentos)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    Medida m;
    const long long inicio = agora();
    const pid_t filho = ::fork();
    if (filho == 0) {
        ::alarm(30);  // a start-up that shows a message box instead would wait for ever
        ::fcntl(canal[1], F_SETFD, 0);
        const int nulo = ::open("/dev/null", O_WRONLY);
        ::dup2(nulo, STDOUT_FILENO);
        // stderr stays: a start-up that fails says why
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(canal[1]);
    long long momentos[2] = {0, 0};
    ssize_t lido = 0;
    while (filho > 0 && lido < ssize_t(sizeof momentos)) {
        const ssize_t n = ::read(canal[0], reinterpret_cast<char*>(momentos) + lido, sizeof momentos - size_t(lido));
        if (n <= 0)
            break;
        lido += n;
    }
    ::close(canal[0]);
    if (filho < 0)
        return m;
    int estado = 0;
    rusage uso{};
    ::wait4(filho, &estado, 0, &uso);
    m.exposeMs = double(momentos[0] - inicio) / 1e6;
    m.quadroMs = double(momentos[1] - inicio) / 1e6;
    m.maxRssKb = double(uso.ru_maxrss);
    m.ok = WIFEXITED(estado) && WEXITSTATUS(estado) == 0 && lido == ssize_t(sizeof momentos);
    if (!m.ok)
        std::fprintf(stderr, "%s: %s %d\n", argumentos[0].c_str(), WIFEXITED(estado) ? "exit status" : "signal",
                     WIFEXITED(estado) ? WEXITSTATUS(estado) : WTERMSIG(estado));
    return m;
}

// The X server is idle once the previous client's windows are gone, a pause
// has passed, and a round trip of our own has come back.
class ServidorX {
public:
    ServidorX()
    {
        if (!std::getenv("DISPLAY"))
            return;
        conexao_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(conexao_)) {
            xcb_disconnect(conexao_);
            conexao_ = nullptr;
            return;
        }
        raiz_ = xcb_setup_roots_iterator(xcb_get_setup(conexao_)).data->root;
        janelasEmRepouso_ = janelasDeTopo();
    }
    ~ServidorX()
    {
        if (conexao_)
            xcb_disconnect(conexao_);
    }
    bool ativo() const { return conexao_ != nullptr; }

    void esperarOcioso(std::chrono::milliseconds pausa)
    {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (conexao_ && janelasDeTopo() > janelasEmRepouso_ && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::this_thread::sleep_for(pausa);
        if (conexao_)
            std::free(xcb_get_input_focus_reply(conexao_, xcb_get_input_focus(conexao_), nullptr));
    }

private:
    int janelasDeTopo()
    {
        xcb_query_tree_reply_t* r = xcb_query_tree_reply(conexao_, xcb_query_tree(conexao_, raiz_), nullptr);
        const int n = r ? r->children_len : 0;
        std::free(r);
        return n;
    }

    xcb_connection_t* conexao_ = nullptr;
    xcb_window_t raiz_ = 0;
    int janelasEmRepouso_ = 0;
};

std::string pastaTemporaria(const char* nome)
{
    std::string modelo = std::string("/tmp/") + nome + "-XXXXXX";
    return ::mkdtemp(modelo.data()) ? modelo : std::string();
}

std::vector<std::string> linhasDe(const std::string& caminho)
{
    std::ifstream arquivo(caminho);
    std::vector<std::string> linhas;
    for (std::string l; std::getline(arquivo, l);)
        linhas.push_back(l);
    return linhas;
}

struct Programa {
    const char* nome;
    std::vector<std::string> argumentos;
    std::vector<double> quadro, expose, rss;
};

double minimo(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

}  // namespace

int main(int argc, char** argv)
{
    const int rodadas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    const auto pausa = std::chrono::milliseconds(argc > 2 ? std::atoi(argv[2]) : 100);
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    const std::string resposta = bench::concurso();
    std::atomic<int> pedidos{0};
    httplib::Server servidor;
    servidor.Get(R"(/menupc.*)", [&](const httplib::Request&, httplib::Response& r) {
        ++pedidos;
        r.set_content(resposta, "text/plain; charset=utf-8");
    });
    const int porta = servidor.bind_to_any_port("127.0.0.1");
    std::thread fio([&servidor] { servidor.listen_after_bind(); });
    while (!servidor.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // Where cores.bin lands, and a lock folder of its own for the single-instance check.
    const std::string pasta = pastaTemporaria("bench-partida");
    const std::string execucao = pastaTemporaria("bench-partida-xdg");
    ::setenv("XDG_RUNTIME_DIR", execucao.c_str(), 1);
    const std::string descricao = pasta + "/arvore.txt";
    const std::string refeita = pasta + "/arvore-igual.txt";

    ServidorX x;
    const std::vector<std::string> quinvara{PARTIDA_QUINVARA, "http://127.0.0.1:" + std::to_string(porta), pasta};
    int falhas = 0;
    auto limpar = [&] {
        servidor.stop();
        fio.join();
        for (const std::string& f : {pasta + "/cores.bin", descricao, refeita})
            std::remove(f.c_str());
        ::rmdir(pasta.c_str());
        std::remove((execucao + "/quinvara.lock").c_str());
        ::rmdir(execucao.c_str());
    };

    // The program describes its window; the baseline rebuilds it from that and
    // describes its own; the two must be the same tree.
    std::vector<std::string> descrever = quinvara;
    descrever.insert(descrever.end(), {"--descrever", descricao});
    x.esperarOcioso(pausa);
    falhas += !rodar(descrever).ok;
    x.esperarOcioso(pausa);
    falhas += !rodar({PARTIDA_IGUAL, descricao, "--descrever", refeita}).ok;
    const std::vector<std::string> a = linhasDe(descricao), b = linhasDe(refeita);
    if (falhas || a.empty() || a != b) {
        for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
            if (i >= a.size() || i >= b.size() || a[i] != b[i]) {
                std::fprintf(stderr,
                             "the baseline is not the program's tree (line %zu):\n  program:  %s\n  baseline: %s\n",
                             i + 1, i < a.size() ? a[i].c_str() : "(none)", i < b.size() ? b[i].c_str() : "(none)");
                break;
            }
        }
        std::fprintf(stderr, "describing the window failed\n");
        limpar();
        return 1;
    }
    const std::size_t widgets = a.size() - 1;

    const std::string url = "http://127.0.0.1:" + std::to_string(porta) + "/menupc";
    std::vector<Programa> programas{
        {"Quinvara", quinvara, {}, {}, {}},
        {"same widgets, bare Qt", {PARTIDA_IGUAL, descricao}, {}, {}, {}},
        {"same widgets + bare libcurl GET", {PARTIDA_IGUAL, descricao, "--curl", url}, {}, {}, {}},
        {"empty QMainWindow", {PARTIDA_VAZIA}, {}, {}, {}},
    };
    std::vector<std::string> nomes;  // the lines' names live as long as the lines
    for (int i = 3; i < argc; ++i)
        nomes.push_back(std::string("same widgets + ") + argv[i] + " GET");
    for (int i = 3; i < argc; ++i)
        programas.push_back({nomes[std::size_t(i - 3)].c_str(),
                             {PARTIDA_IGUAL, descricao, "--curl", url, "--libcurl", argv[i]},
                             {},
                             {},
                             {}});
    const int aquecimento = 2;  // page cache, font cache
    int pedidosEsperados = 0;
    const int antes = pedidos;
    for (int r = -aquecimento; r < rodadas && !falhas; ++r) {
        // Each round starts with another of the three, so none always follows the same one.
        for (std::size_t k = 0; k < programas.size(); ++k) {
            Programa& p = programas[(k + std::size_t(r + aquecimento)) % programas.size()];
            x.esperarOcioso(pausa);
            const Medida m = rodar(p.argumentos);
            falhas += !m.ok;
            if (&p == &programas[0] || &p == &programas[2] || &p > &programas[3])
                ++pedidosEsperados;
            if (r < 0)
                continue;
            p.quadro.push_back(m.quadroMs);
            p.expose.push_back(m.exposeMs);
            p.rss.push_back(m.maxRssKb);
        }
    }
    const int feitos = pedidos - antes;
    limpar();
    if (falhas || feitos != pedidosEsperados) {
        std::fprintf(stderr, "a start-up failed (%d contest requests for %d start-ups that send one)\n", feitos,
                     pedidosEsperados);
        return 1;
    }

    const char* plataforma = std::getenv("QT_QPA_PLATFORM");
    std::printf("start-up from fork to the first expose of the main window (and to its first frame: that expose\n"
                "painted, the X server in sync), %d rounds; the programs alternate, the X server idle before each\n"
                "(the previous client's windows gone, %lld ms, a round trip); platform %s\n\n",
                rodadas, static_cast<long long>(pausa.count()), plataforma ? plataforma : "xcb (DISPLAY)");
    std::printf("  %-40s %21s %13s %21s\n", "", "first expose ms", "frame ms", "peak RSS KiB");
    std::printf("  %-40s %10s %10s %13s %10s %10s\n", "", "min", "median", "median", "min", "median");
    for (const Programa& p : programas) {
        std::string nome = p.nome;
        if (&p == &programas[1])
            nome += " (" + std::to_string(widgets) + " widgets)";
        std::printf("  %-40s %10.1f %10.1f %13.1f %10.0f %10.0f\n", nome.c_str(), minimo(p.expose),
                    bench::mediana(p.expose), bench::mediana(p.quadro), minimo(p.rss), bench::mediana(p.rss));
    }
    std::printf("\n  %-40s %21s %21s %21s\n", "ratios, min / median", "first expose", "first frame", "peak RSS");
    const auto razoes = [](const char* titulo, const Programa& a, const Programa& b, const char* nota) {
        const auto par = [](const std::vector<double>& x, const std::vector<double>& y) {
            char texto[32];
            std::snprintf(texto, sizeof texto, "%.2f / %.2f", minimo(x) / minimo(y),
                          bench::mediana(x) / bench::mediana(y));
            return std::string(texto);
        };
        std::printf("  %-40s %21s %21s %21s  %s\n", titulo, par(a.expose, b.expose).c_str(),
                    par(a.quadro, b.quadro).c_str(), par(a.rss, b.rss).c_str(), nota);
    };
    const Programa &nosso = programas[0], &igual = programas[1], &comCurl = programas[2], &vazia = programas[3];
    razoes("Quinvara / same widgets", nosso, igual, "targets: median <= 1.10 time, <= 1.20 memory");
    razoes("same widgets + libcurl / same widgets", comCurl, igual, "the least the stack adds");
    razoes("Quinvara / same widgets + libcurl", nosso, comCurl, "");
    razoes("Quinvara / empty window", nosso, vazia, "");
    for (std::size_t i = 4; i < programas.size(); ++i)
        razoes((std::string(argv[i - 1]) + " / same widgets").c_str(), programas[i], igual, "");
    return 0;
}
