#include "net/enviar_requisicao.h"

#include "net/decodificar_corpo.h"
#include "net/texto_requisicao.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using Cronometro = std::chrono::steady_clock;

struct Transferencia {
    CURL* curl = nullptr;
    // Made at the first byte of the body, when the answer's head is all in.
    std::optional<DecodificadorCorpo> decodificador;
    qint64 bytesRecebidos = 0;
    qint64 tamanhoMaximo = 0;
    std::chrono::milliseconds ocioso{};
    Cronometro::time_point ultimoByte = Cronometro::now();
    curl_off_t recebido = 0;
    curl_off_t enviado = 0;
};

// The body is decoded as it arrives, into a text sized once from the declared
// length: its bytes are never held whole beside it. Counted as the bytes
// arrive: an answer that declares no size is cut off at the limit too.
// Keeping fewer bytes than offered makes curl abort the transfer.
size_t guardarCorpo(char* dados, size_t tamanho, size_t quantos, void* alvo)
{
    auto& t = *static_cast<Transferencia*>(alvo);
    const size_t n = tamanho * quantos;
    if (qint64(n) > t.tamanhoMaximo - t.bytesRecebidos)
        return 0;
    if (!t.decodificador) {
        const char* tipo = nullptr;
        curl_off_t anunciado = -1;
        curl_easy_getinfo(t.curl, CURLINFO_CONTENT_TYPE, &tipo);
        curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &anunciado);
        t.decodificador.emplace(QByteArray(tipo), qint64(anunciado));
    }
    t.decodificador->acrescentar(QByteArrayView(dados, qsizetype(n)));
    t.bytesRecebidos += qint64(n);
    return n;
}

// curl calls this at least about once a second even when nothing moves, which
// is how a transfer that has gone silent is ended.
int vigiarOcioso(void* alvo, curl_off_t, curl_off_t recebido, curl_off_t, curl_off_t enviado)
{
    auto& t = *static_cast<Transferencia*>(alvo);
    const auto agora = Cronometro::now();
    if (recebido != t.recebido || enviado != t.enviado) {
        t.recebido = recebido;
        t.enviado = enviado;
        t.ultimoByte = agora;
        return 0;
    }
    return agora - t.ultimoByte > t.ocioso ? 1 : 0;
}

// What an HTTP token may hold (method and header names).
bool ehToken(const QString& texto)
{
    if (texto.isEmpty())
        return false;
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        const bool simbolo = u < 0x80 && QByteArrayView("!#$%&'*+-.^_`|~").contains(char(u));
        if (!(u < 0x80 && (c.isLetterOrNumber() || simbolo)))
            return false;
    }
    return true;
}

// A header that could not be set on the request is left out, as a value
// that would break the header block apart.
bool podeSerDefinido(const Cabecalho& c)
{
    return ehToken(c.nome) && !c.valor.contains(u'\r') && !c.valor.contains(u'\n') && !c.valor.contains(QChar(0));
}

struct LiberarLista {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct LiberarCurl {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using Lista = std::unique_ptr<curl_slist, LiberarLista>;

void acrescentar(Lista& lista, const QByteArray& linha)
{
    curl_slist* nova = curl_slist_append(lista.get(), linha.constData());
    if (!nova)
        return;  // the list as it was stays whole
    (void)lista.release();
    lista.reset(nova);
}

Lista montarCabecalhos(const QString& cabecalhos, bool comCorpo)
{
    Lista lista;
    bool temTipo = false;
    for (const Cabecalho& c : lerCabecalhos(cabecalhos)) {
        if (!podeSerDefinido(c))
            continue;
        temTipo = temTipo || c.nome.compare(u"Content-Type"_s, Qt::CaseInsensitive) == 0;
        // curl drops "Name:" with nothing after it; "Name;" sends it empty.
        acrescentar(lista, c.valor.isEmpty() ? c.nome.toUtf8() + ';' : c.nome.toUtf8() + ": " + c.valor.toUtf8());
    }
    // A text body; curl would otherwise call it a form.
    if (comCorpo && !temTipo)
        acrescentar(lista, "Content-Type: text/plain;charset=UTF-8");
    acrescentar(lista, "Expect:");
    return lista;
}

}  // namespace

TransporteCurl::TransporteCurl(Mensageiro& mensageiro, OpcoesTransporte opcoes)
    : mensageiro_(mensageiro), opcoes_(opcoes)
{}

QString TransporteCurl::enviarRequisicao(const QString& url, const QString& corpo, const QString& metodo,
                                         const QString& cabecalhos)
{
    const std::unique_ptr<CURL, LiberarCurl> curl(curl_easy_init());
    const QByteArray corpoFio = trocarApostrofos(corpo).toUtf8();
    const QByteArray urlFio = urlParaFio(url);
    const QByteArray metodoFio = metodo.toUtf8();
    const QByteArray userAgent = userAgentFixo.toUtf8();
    const bool ehHead = metodo == u"HEAD"_s;
    // Another method than GET sends even an empty body, so it carries Content-Length: 0.
    const bool comCorpo = !ehHead && (!corpoFio.isEmpty() || metodo != u"GET"_s);
    const Lista lista = montarCabecalhos(cabecalhos, !corpoFio.isEmpty());
    Transferencia t;
    t.curl = curl.get();
    t.ocioso = opcoes_.ocioso;
    t.tamanhoMaximo = opcoes_.tamanhoMaximo;

    CURLcode resultado = CURLE_FAILED_INIT;
    if (curl && ehToken(metodo)) {
        CURL* c = curl.get();
        curl_easy_setopt(c, CURLOPT_URL, urlFio.constData());
        curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, opcoes_.maxRedirecionamentos);
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(opcoes_.conexao.count()));
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(opcoes_.total.count()));
        // An answer that declares a size past the limit is refused before its
        // body; an answer to HEAD declares the size of a body it does not send.
        if (!ehHead)
            curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(opcoes_.tamanhoMaximo));
        // Straight to the server: the empty text keeps curl from taking a proxy
        // from http_proxy, ALL_PROXY and the like.
        curl_easy_setopt(c, CURLOPT_PROXY, "");
        curl_easy_setopt(c, CURLOPT_USERAGENT, userAgent.constData());
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, lista.get());
        if (comCorpo) {
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(corpoFio.size()));
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, corpoFio.constData());
        }
        if (ehHead)
            curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        // POST is left to curl's own handling, which a 303 redirect turns into a GET.
        else if (metodo != u"POST"_s && comCorpo)
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, metodoFio.constData());
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, guardarCorpo);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, vigiarOcioso);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
        resultado = curl_easy_perform(c);
    }

    long status = 0;
    if (resultado == CURLE_OK)
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    // A transfer cut short is no answer: what came of it is not handed on as if whole.
    QString texto = resultado == CURLE_OK && t.decodificador ? t.decodificador->terminar() : QString();
    if (status != 200)
        mensageiro_.informar(u"falha ao conectar"_s);
    return texto;
}
