#pragma once

// The status line and fields of an answer, as the server has always sent
// them: its date, how the connection goes on, the type and the length, and
// whatever fields the handler adds.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace servidor {

enum class SeguirConexao {
    manter,          // HTTP/1.1 keeps it by default: nothing said
    manterEmHttp10,  // "Connection: Keep-Alive", as an HTTP/1.0 client asked
    fechar,          // "Connection: close", and it is closed after the answer
};

// "Bad Request" for 400; the protocol's phrase for each status the server sends.
std::string_view frase(int status);

inline constexpr std::string_view tipoTexto = "text/plain; charset=utf-8";

using CampoDaResposta = std::pair<std::string, std::string>;

// Whether a handler's type and fields can go in a head as they are: names
// that are tokens (and none the transport writes itself), values without
// control bytes. Anything else could split the answer in two.
bool camposValidos(std::string_view tipo, std::span<const CampoDaResposta> campos);

// Whether an answer with this status carries a body (and says its length).
bool temCorpo(int status);

// Appends the head of an answer whose body has `tamanho` bytes (a HEAD's
// answer says the length of the GET's). An empty type is plain UTF-8 text.
void escreverCabecalho(std::string& saida, int status, std::size_t tamanho, SeguirConexao seguir,
                       std::string_view tipo = {}, std::span<const CampoDaResposta> campos = {});

// A one-line body for a refused request.
std::string corpoDeErro(std::string_view motivo);

inline constexpr std::string_view continuar100 = "HTTP/1.1 100 Continue\r\n\r\n";

}  // namespace servidor
