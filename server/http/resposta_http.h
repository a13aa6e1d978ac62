#pragma once

#include <microhttpd.h>

#include <string>

namespace servidor {

class Quadro;
struct Conexao;

// Queues one of the server's answers on its connection: plain text, the
// connection closed after it when `fechar`. Its bytes count as held for
// the client until the HTTP layer lets them go.
MHD_Result responder(MHD_Connection* mhd, Quadro& quadro, Conexao& c, int status, std::string corpo, bool fechar);

}  // namespace servidor
