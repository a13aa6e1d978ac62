// The baseline: a bare Qt program that builds the widget tree that the
// program showed after its start-up (the description partida_quinvara wrote:
// the same kinds, order, geometry, texts, fonts and colours), without the
// program's logic, libcurl or the request, up to the first frame.
//
// With "--curl URL" it also pays what the chosen stack costs at the least:
// libcurl loaded and set up on a worker thread started right after the
// application object, and one plain GET of the URL, waited for only once the
// whole tree is built. No start-up of the program's can be cheaper.
//
//   partida_igual ARQ [--curl URL [--libcurl NOME]] [--marca FD] [--descrever ARQ2]
//   (NOME: the libcurl to load, libcurl.so.4 unless told; another flavour, such
//   as libcurl-gnutls.so.4, shows what it would cost instead)
#include "bench/partida/arvore.h"
#include "bench/partida/gravar.h"
#include "bench/partida/primeiro_quadro.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QPainter>

#include <curl/curl.h>
#include <dlfcn.h>

#include <string>
#include <thread>

namespace {

std::size_t guardar(char* dados, std::size_t tamanho, std::size_t quantos, void* alvo)
{
    static_cast<std::string*>(alvo)->append(dados, tamanho * quantos);
    return tamanho * quantos;
}

// The plainest libcurl request, with libcurl loaded here: empty when anything fails.
std::string pedirComCurl(const char* url, const char* biblioteca)
{
    void* curl = ::dlopen(biblioteca, RTLD_NOW | RTLD_LOCAL);
    if (!curl)
        return {};
    const auto iniciar = reinterpret_cast<CURLcode (*)(long)>(::dlsym(curl, "curl_global_init"));
    const auto novo = reinterpret_cast<CURL* (*)()>(::dlsym(curl, "curl_easy_init"));
    const auto opcao = reinterpret_cast<CURLcode (*)(CURL*, CURLoption, ...)>(::dlsym(curl, "curl_easy_setopt"));
    const auto executar = reinterpret_cast<CURLcode (*)(CURL*)>(::dlsym(curl, "curl_easy_perform"));
    const auto liberar = reinterpret_cast<void (*)(CURL*)>(::dlsym(curl, "curl_easy_cleanup"));
    std::string corpo;
    if (!iniciar || !novo || !opcao || !executar || !liberar || iniciar(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return corpo;
    CURL* c = novo();
    opcao(c, CURLOPT_URL, url);
    opcao(c, CURLOPT_WRITEFUNCTION, guardar);
    opcao(c, CURLOPT_WRITEDATA, &corpo);
    if (executar(c) != CURLE_OK)
        corpo.clear();
    liberar(c);
    return corpo;
}

// A colour box painted as the program paints one: the colour and a grey edge.
class Caixa final : public QWidget {
public:
    Caixa(QWidget* pai, QColor cor) : QWidget(pai), cor_(cor) {}
    QColor cor() const { return cor_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter pintor(this);
        pintor.fillRect(rect(), cor_);
        pintor.setPen(QColor(0x80, 0x80, 0x80));
        pintor.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    QColor cor_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    QApplication aplicacao(argc, argv);
    const char* url = valorDaOpcao(argc, argv, "--curl");
    const char* escolhida = valorDaOpcao(argc, argv, "--libcurl");
    const char* biblioteca = escolhida ? escolhida : "libcurl.so.4";
    std::string resposta;
    std::thread pedido;
    if (url)
        pedido = std::thread([url, biblioteca, &resposta] { resposta = pedirComCurl(url, biblioteca); });
    QFile arquivo(QString::fromLocal8Bit(argv[1]));
    if (!arquivo.open(QIODevice::ReadOnly))
        return 2;
    QMainWindow janela;
    QString erro;
    const auto novaCaixa = [](QWidget* pai, QColor cor) -> QWidget* { return new Caixa(pai, cor); };
    if (!arvore::construir(QString::fromUtf8(arquivo.readAll()), janela, novaCaixa, &erro)) {
        std::fprintf(stderr, "%s\n", qPrintable(erro));
        return 2;
    }
    if (pedido.joinable())
        pedido.join();
    if (url && resposta.find("\r\n\r\n") == std::string::npos) {
        std::fprintf(stderr, "no answer from %s\n", url);
        std::_Exit(2);
    }
    janela.show();
    const char* descrever = valorDaOpcao(argc, argv, "--descrever");
    new PrimeiroQuadro(janela.windowHandle(), descritorDeMarca(argc, argv), [&janela, descrever] {
        const auto cor = [](const QWidget* w) -> std::optional<QColor> {
            const auto* c = dynamic_cast<const Caixa*>(w);
            return c ? std::optional(c->cor()) : std::nullopt;
        };
        if (descrever && !gravarDescricao(descrever, arvore::descrever(janela, cor)))
            ::_exit(4);
    });
    return QApplication::exec();
}
