// The module that links libcurl. The program loads it on a worker thread at
// start-up, so that libcurl, its libraries and its global set-up are ready by
// the first request without delaying the window.
#include "net/modulo_curl.h"

#include "net/enviar_requisicao.h"

#include <curl/curl.h>

#include <type_traits>

#define QUINVARA_ENTRADA extern "C" __attribute__((visibility("default")))

// Looked up by its plain name and called from C++ only, so a C++ type may come back.
// NOLINTNEXTLINE(clang-diagnostic-return-type-c-linkage)
QUINVARA_ENTRADA IniciacaoCurl quinvaraIniciarCurl(bool soSeSeguroEntreThreads)
{
    // Without the feature bit, curl_global_init must not run beside other
    // threads: the loader calls again from the thread that waits for it.
    if (soSeSeguroEntreThreads && (curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_THREADSAFE) == 0)
        return {IniciacaoCurl::adiada, nullptr};
    const CURLcode codigo = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (codigo != CURLE_OK)
        return {IniciacaoCurl::falhou, curl_easy_strerror(codigo)};
    return {IniciacaoCurl::feita, nullptr};
}

QUINVARA_ENTRADA Transporte* quinvaraNovoTransporteCurl(Mensageiro& mensageiro, const OpcoesTransporte& opcoes)
{
    return new TransporteCurl(mensageiro, opcoes);
}

static_assert(std::is_same_v<decltype(&quinvaraIniciarCurl), IniciarCurl>,
              "the loader calls the entry through this type");
static_assert(std::is_same_v<decltype(&quinvaraNovoTransporteCurl), FabricaTransporteCurl>,
              "the loader calls the entry through this type");
