// Start-up as whole processes: the program's start-up against a server on
// loopback that answers a 14-block contest, beside a bare Qt program that
// shows one empty main window. Each child leaves at its first expose; they
// alternate, and the ratios of the medians (wall time, peak resident memory
// of the child) are what count.
//
//   bench_partida [rodadas]     under Xvfb (DISPLAY set) or QT_QPA_PLATFORM=offscreen
#include "bench/comum/medidas.h"

#include <httplib.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Medida {
    double ms = 0;
    double maxRssKb = 0;
    bool ok = false;
};

// fork, exec, wait4: the child's own wall time and peak resident memory.
Medida rodar(const std::vector<std::string>& argumentos)
{
    std::vector<char*> argv;
    for (const std::string& a : argumentos)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    Medida m;
    const auto inicio = std::chrono::steady_clock::now();
    const pid_t filho = ::fork();
    if (filho == 0) {
        ::alarm(30);  // a start-up that shows a message box instead would wait for ever
        const int nulo = ::open("/dev/null", O_WRONLY);
        ::dup2(nulo, STDOUT_FILENO);
        ::dup2(nulo, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (filho < 0)
        return m;
    int estado = 0;
    rusage uso{};
    ::wait4(filho, &estado, 0, &uso);
    m.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
    m.maxRssKb = double(uso.ru_maxrss);
    m.ok = WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
    return m;
}

std::string pastaTemporaria(const char* nome)
{
    std::string modelo = std::string("/tmp/") + nome + "-XXXXXX";
    return ::mkdtemp(modelo.data()) ? modelo : std::string();
}

}  // namespace

int main(int argc, char** argv)
{
    const int rodadas = argc > 1 ? std::atoi(argv[1]) : 40;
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

    const std::vector<std::string> quinvara{PARTIDA_QUINVARA, "http://127.0.0.1:" + std::to_string(porta), pasta};
    const std::vector<std::string> vazia{PARTIDA_VAZIA};
    const std::vector<std::string> comTexto{PARTIDA_VAZIA, "--texto"};

    std::vector<double> tNosso, tVazio, mNosso, mVazio, tTexto, mTexto;
    bool ok = true;
    for (int i = 0; i < 3; ++i)  // warm-up: page cache, font cache
        ok = rodar(quinvara).ok && rodar(vazia).ok && ok;
    const int antes = pedidos;
    for (int r = 0; r < rodadas && ok; ++r) {
        Medida a, b;
        if (r % 2 == 0) {
            a = rodar(quinvara);
            b = rodar(vazia);
        } else {
            b = rodar(vazia);
            a = rodar(quinvara);
        }
        const Medida c = rodar(comTexto);
        ok = a.ok && b.ok && c.ok;
        tTexto.push_back(c.ms);
        mTexto.push_back(c.maxRssKb);
        tNosso.push_back(a.ms);
        mNosso.push_back(a.maxRssKb);
        tVazio.push_back(b.ms);
        mVazio.push_back(b.maxRssKb);
    }
    servidor.stop();
    fio.join();
    std::remove((pasta + "/cores.bin").c_str());
    ::rmdir(pasta.c_str());
    std::remove((execucao + "/quinvara.lock").c_str());
    ::rmdir(execucao.c_str());
    if (!ok || pedidos - antes != rodadas) {
        std::fprintf(stderr, "a start-up failed (%d contest requests for %d rounds)\n", pedidos - antes, rodadas);
        return 1;
    }

    const char* plataforma = std::getenv("QT_QPA_PLATFORM");
    std::printf("start-up to the first expose, %d rounds in alternating order, platform %s\n", rodadas,
                plataforma ? plataforma : "xcb (DISPLAY)");
    std::printf("  Quinvara (Form1, carregar, 14-block contest)  median %7.1f ms  peak RSS %7.0f KiB\n",
                bench::mediana(tNosso), bench::mediana(mNosso));
    std::printf("  empty QMainWindow                             median %7.1f ms  peak RSS %7.0f KiB\n",
                bench::mediana(tVazio), bench::mediana(mVazio));
    std::printf("  QMainWindow with one label (fonts set up)     median %7.1f ms  peak RSS %7.0f KiB\n",
                bench::mediana(tTexto), bench::mediana(mTexto));
    std::printf("time ratio   %.3f  (target <= 1.15)   against the window with a label %.3f\n",
                bench::mediana(tNosso) / bench::mediana(tVazio), bench::mediana(tNosso) / bench::mediana(tTexto));
    std::printf("memory ratio %.3f  (target <= 1.20)   against the window with a label %.3f\n",
                bench::mediana(mNosso) / bench::mediana(mVazio), bench::mediana(mNosso) / bench::mediana(mTexto));
    return 0;
}
