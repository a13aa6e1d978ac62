#include "server/http/resposta_http.h"

#include "server/http/quadro.h"

namespace servidor {

namespace {

constexpr const char* tipoDoCorpo = "text/plain; charset=utf-8";

struct Texto final {
    std::string corpo;
    Quadro& quadro;
};

void liberar(void* cls)
{
    auto* t = static_cast<Texto*>(cls);
    t->quadro.liberado(t->corpo.capacity());
    delete t;
}

}  // namespace

MHD_Result responder(MHD_Connection* mhd, Quadro& quadro, Conexao& c, int status, std::string corpo, bool fechar)
{
    // An answer built by appending may hold up to twice its size; a slow
    // reader keeps it for as long as it takes, so it is held at its size.
    if (corpo.capacity() > corpo.size() + corpo.size() / 8)
        corpo.shrink_to_fit();
    auto* texto = new Texto{std::move(corpo), quadro};
    const std::size_t retido = texto->corpo.capacity();
    MHD_Response* r = MHD_create_response_from_buffer_with_free_callback_cls(texto->corpo.size(),
                                                                             texto->corpo.data(), liberar, texto);
    if (!r) {
        delete texto;
        return MHD_NO;
    }
    quadro.respostaNaFila(c, retido);
    MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, tipoDoCorpo);
    if (fechar)
        MHD_add_response_header(r, MHD_HTTP_HEADER_CONNECTION, "close");
    c.status = status;
    const MHD_Result q = MHD_queue_response(mhd, unsigned(status), r);
    MHD_destroy_response(r);
    return q;
}

}  // namespace servidor
