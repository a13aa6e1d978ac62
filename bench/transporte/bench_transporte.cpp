// One enviarRequisicao round trip to an HTTP server on loopback, beside a bare
// libcurl easy perform of the same URL. Both make a new handle per request,
// as the program does; they alternate, and the ratio of their medians counts.
//
//   bench_transporte [rodadas]
#include "common/mensageiro.h"
#include "net/enviar_requisicao.h"
#include "net/pedidos.h"
#include "net/texto_requisicao.h"

#include "bench/comum/medidas.h"

#include <curl/curl.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

class MensageiroContador final : public Mensageiro {
public:
    void informar(const QString&) override { ++falhas; }
    bool perguntar(const QString&) override { return true; }
    int falhas = 0;
};

std::size_t guardar(char* dados, std::size_t tamanho, std::size_t quantos, void* alvo)
{
    static_cast<std::string*>(alvo)->append(dados, tamanho * quantos);
    return tamanho * quantos;
}

// The plainest client: a new easy handle, the URL, a buffer, perform.
std::string curlNu(const char* url)
{
    std::string corpo;
    CURL* c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_URL, url);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, guardar);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &corpo);
    curl_easy_perform(c);
    curl_easy_cleanup(c);
    return corpo;
}

template <typename F> double medirUs(F&& f)
{
    const auto inicio = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - inicio).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const int rodadas = argc > 1 ? std::atoi(argv[1]) : 2000;
    const std::string resposta = bench::concurso();

    httplib::Server servidor;
    servidor.Get(R"(/.*)", [&resposta](const httplib::Request&, httplib::Response& r) {
        r.set_content(resposta, "text/plain; charset=utf-8");
    });
    const int porta = servidor.bind_to_any_port("127.0.0.1");
    std::thread fio([&servidor] { servidor.listen_after_bind(); });
    while (!servidor.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    MensageiroContador mensageiro;
    TransporteCurl transporte(mensageiro);
    const QString url = pedidos::concurso(u"http://127.0.0.1:"_s + QString::number(porta), u"45296,52"_s);
    const QByteArray urlNoFio = urlParaFio(url);

    std::vector<double> nosso, nu;
    std::size_t bytes = 0;
    const auto viaPrograma = [&] { bytes += std::size_t(transporte.enviarRequisicao(url, {}, u"GET"_s, {}).size()); };
    const auto viaCurl = [&] { bytes += curlNu(urlNoFio.constData()).size(); };
    for (int i = 0; i < 50; ++i) {  // warm-up: curl's global state, the server's threads
        viaPrograma();
        viaCurl();
    }
    for (int r = 0; r < rodadas; ++r) {
        if (r % 2 == 0) {
            nosso.push_back(medirUs(viaPrograma));
            nu.push_back(medirUs(viaCurl));
        } else {
            nu.push_back(medirUs(viaCurl));
            nosso.push_back(medirUs(viaPrograma));
        }
    }
    servidor.stop();
    fio.join();
    if (mensageiro.falhas != 0 || bytes != std::size_t(2 * (rodadas + 50)) * resposta.size()) {
        std::fprintf(stderr, "a request failed (%d messages)\n", mensageiro.falhas);
        return 1;
    }
    const double mNosso = bench::mediana(nosso);
    const double mNu = bench::mediana(nu);
    std::printf("contest request to loopback, %d rounds in alternating order, %zu-byte answer\n", rodadas,
                resposta.size());
    std::printf("  TransporteCurl::enviarRequisicao  median %8.1f us\n", mNosso);
    std::printf("  bare curl_easy_perform            median %8.1f us\n", mNu);
    std::printf("time ratio %.3f  (target <= 1.10)\n", mNosso / mNu);
    return 0;
}
