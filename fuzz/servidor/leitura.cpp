// A connection's raw bytes, as a client sends them (the first byte says
// where they are cut into pieces, and its high bit whether the listener
// takes bodies): read as requests the same way whatever the cuts, each
// refusal a known status with a one-line reason, each request of a method
// the listener takes, and never a byte consumed that was not there.
#include "fuzz/servidor/apoio.h"
#include "server/http/leitura.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace servidor;

namespace {

constexpr std::size_t cabecaMaxima = 4096;

const RegraDoOuvinte jogadores;
const RegraDoOuvinte lojas{{"GET", "HEAD", "PUT", "DELETE"}, 1024};

std::vector<std::string> ler(std::string_view bytes, unsigned passo, const RegraDoOuvinte& regra)
{
    LeitorDePedidos leitor(cabecaMaxima, regra);
    std::vector<std::string> eventos;
    std::string guardado;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = passo == 0 ? bytes.size() : passo;
        guardado.append(bytes.substr(i, n));
        i += n;
        for (;;) {
            const LeitorDePedidos::Passo p = leitor.ler(guardado);
            fuzz::exigir(p.consumidos <= guardado.size(), "only what is there is consumed");
            guardado.erase(0, p.consumidos);
            if (p.tipo == LeitorDePedidos::Tipo::pedido) {
                const PedidoLido& pedido = leitor.pedido();
                fuzz::exigir(std::find(regra.metodos.begin(), regra.metodos.end(), pedido.metodo)
                                 != regra.metodos.end(),
                             "only the listener's methods are let through");
                fuzz::exigir(!pedido.alvo.empty(), "a request has a target");
                fuzz::exigir(pedido.corpo.size() <= regra.corpoMaximo, "a body within the listener's bound");
                eventos.push_back(pedido.metodo + ' ' + pedido.alvo + '[' + pedido.corpo + ']'
                                  + (pedido.manter ? "" : " fecha"));
            } else if (p.tipo == LeitorDePedidos::Tipo::continuar) {
                eventos.emplace_back("100");
            } else if (p.tipo == LeitorDePedidos::Tipo::recusa) {
                const int s = leitor.recusa().status;
                fuzz::exigir(s == 400 || s == 405 || s == 411 || s == 413 || s == 414 || s == 431 || s == 501
                                 || s == 505,
                             "a known refusal");
                fuzz::exigir(fuzz::motivoDeUmaLinha(leitor.recusa().motivo), "a refusal's reason is one line");
                eventos.push_back("recusa " + std::to_string(s));
                return eventos;
            } else if (p.consumidos == 0 || guardado.empty()) {
                break;
            }
        }
    }
    return eventos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    if (tamanho == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(dados) + 1, tamanho - 1);
    const unsigned passo = 1 + dados[0] % 64;
    const RegraDoOuvinte& regra = dados[0] & 0x80 ? lojas : jogadores;
    fuzz::exigir(ler(bytes, 0, regra) == ler(bytes, passo, regra), "the cuts between pieces change nothing");
    return 0;
}
