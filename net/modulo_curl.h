#pragma once

#include "common/mensageiro.h"
#include "net/transporte.h"

// The entries of the module that holds TransporteCurl and links libcurl. The
// loader runs libcurl's global set-up first, then makes the transport.

// How libcurl's global set-up went.
struct IniciacaoCurl {
    enum Estado : int {
        feita,
        // Asked to run only where it is safe beside other threads, and this
        // libcurl's set-up is not: it has to run on a thread of its own.
        adiada,
        falhou,
    };
    Estado estado = falhou;
    const char* erro = nullptr;  // libcurl's text, when it failed
};

// soSeSeguroEntreThreads: run the set-up only if libcurl says it is
// thread-safe (CURL_VERSION_THREADSAFE); otherwise answer `adiada`.
using IniciarCurl = IniciacaoCurl (*)(bool soSeSeguroEntreThreads);
inline constexpr char nomeIniciarCurl[] = "quinvaraIniciarCurl";

// A new transport, owned by the caller; only after a set-up that was `feita`.
using FabricaTransporteCurl = Transporte* (*)(Mensageiro& mensageiro, const OpcoesTransporte& opcoes);
inline constexpr char nomeFabricaTransporteCurl[] = "quinvaraNovoTransporteCurl";
