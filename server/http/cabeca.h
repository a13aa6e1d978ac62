#pragma once

// A request head read from the raw bytes, strictly: one way to read it or a
// refusal. Lines end in CR LF or a bare LF; a CR anywhere else, a space too
// many or too few in the request line, a blank or control byte in the
// target, a folded field, a field name with space before its colon, a
// control byte in a field, or any doubt about where the body ends refuses
// the request, and the connection is closed after the refusal, since what
// follows cannot be trusted.

#include "server/http/enquadramento.h"
#include "server/http/regra.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace servidor {

struct Cabeca final {
    std::size_t bytes = 0;  // of the head, its blank line (and any before it) included
    std::string_view metodo, alvo;
    std::span<const Cabecalho> campos;  // in their order, the names as sent
    bool http11 = true;
    bool manter = true;           // the connection may serve another request after this one
    bool manterEmHttp10 = false;  // HTTP/1.0 asked for "Connection: keep-alive"
    bool pedeContinuar = false;   // "Expect: 100-continue"
    std::uint64_t tamanho = 0;    // of the body, by its Content-Length
};

struct CabecaIncompleta final {};

using LeituraDaCabeca = std::variant<CabecaIncompleta, Cabeca, Recusa>;

// Reads one head as its bytes come. Each line is checked once, when it is
// whole, so a client that sends a byte at a time costs no more than one
// that sends the head at once.
class LeitorDeCabeca final {
public:
    // `regra` outlives the reader.
    explicit LeitorDeCabeca(const RegraDoOuvinte& regra) : regra_(regra) {}

    // `entrada`: every byte of this request so far, from its first; each call
    // sees what the last one saw and perhaps more. The views of a Cabeca
    // point into it, and its fields into this reader, until recomecar().
    LeituraDaCabeca continuar(std::string_view entrada);
    // For a head that will not fit: 414 while its request line is not whole, 431 after.
    Recusa grandeDemais() const;
    void recomecar();
    // The method and target of a request line read whole, even when the
    // head is then refused; empty before.
    std::string_view metodoLido(std::string_view entrada) const { return entrada.substr(metodo_, tamanhoMetodo_); }
    std::string_view alvoLido(std::string_view entrada) const { return entrada.substr(alvo_, tamanhoAlvo_); }

private:
    struct Campo final {
        std::size_t nome, tamanhoNome, valor, tamanhoValor;
    };
    std::optional<Recusa> linhaDePedido(std::string_view linha, std::size_t inicio);
    std::optional<Recusa> metodoAceito(std::string_view metodo) const;
    LeituraDaCabeca concluir(std::string_view entrada);

    const RegraDoOuvinte& regra_;
    std::size_t pos_ = 0;    // the first byte of the line not yet read
    std::size_t busca_ = 0;  // where the search for its end goes on
    bool primeiraLida_ = false;
    std::size_t metodo_ = 0, tamanhoMetodo_ = 0, alvo_ = 0, tamanhoAlvo_ = 0;
    bool http11_ = true;
    std::vector<Campo> campos_;
    std::vector<Cabecalho> cabecalhos_;
};

}  // namespace servidor
