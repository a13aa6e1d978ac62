#pragma once

#include "common/mensageiro.h"
#include "net/transporte.h"

// The entry of the module that holds TransporteCurl and links libcurl: a new
// transport, owned by the caller.
using FabricaTransporteCurl = Transporte* (*)(Mensageiro& mensageiro, const OpcoesTransporte& opcoes);
inline constexpr char nomeFabricaTransporteCurl[] = "quinvaraNovoTransporteCurl";
