// The module that links libcurl. The program loads it on a worker thread at
// start-up, so that libcurl, its libraries and its global set-up are ready by
// the first request without delaying the window.
#include "net/modulo_curl.h"

#include "net/enviar_requisicao.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) Transporte* quinvaraNovoTransporteCurl(
    Mensageiro& mensageiro, const OpcoesTransporte& opcoes)
{
    // The constructor runs libcurl's global set-up, here on the loading thread.
    return new TransporteCurl(mensageiro, opcoes);
}

static_assert(std::is_same_v<decltype(&quinvaraNovoTransporteCurl), FabricaTransporteCurl>,
              "the loader calls the entry through this type");
