#include "server/http/resposta_http.h"

#include "server/base/formato.h"


#include <charconv>
#include <ctime>

namespace servidor {

namespace {

// The date field changes once a second; each thread writes it anew only then.
std::string_view campoDeData()
{
    thread_local std::time_t segundo = -1;
    thread_local char texto[64];
    thread_local std::size_t tamanho = 0;
    const std::time_t agora = std::time(nullptr);
    if (agora != segundo) {
        segundo = agora;
        std::tm utc{};
        ::gmtime_r(&agora, &utc);
        tamanho = std::strftime(texto, sizeof texto, "Date: %a, %d %b %Y %H:%M:%S GMT\r\n", &utc);
    }
    return {texto, tamanho};
}

}  // namespace

std::string_view frase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
    }
}

void escreverCabecalho(std::string& saida, int status, std::size_t tamanho, SeguirConexao seguir,
                       std::span<const CampoDaResposta> campos)
{
    char numero[24];
    saida += "HTTP/1.1 ";
    saida.append(numero, std::to_chars(numero, numero + sizeof numero, status).ptr);
    saida += ' ';
    saida += frase(status);
    saida += "\r\n";
    saida += campoDeData();
    for (const auto& [nome, valor] : campos) {
        saida += nome;
        saida += ": ";
        saida += valor;
        saida += "\r\n";
    }
    if (seguir == SeguirConexao::fechar)
        saida += "Connection: close\r\n";
    else if (seguir == SeguirConexao::manterEmHttp10)
        saida += "Connection: Keep-Alive\r\n";
    saida += "Content-Type: ";
    saida += tipoTexto;
    saida += "\r\nContent-Length: ";
    saida.append(numero, std::to_chars(numero, numero + sizeof numero, tamanho).ptr);
    saida += "\r\n\r\n";
}

std::string corpoDeErro(std::string_view motivo)
{
    return "pedido inválido: " + std::string(motivo) + std::string(crlf);
}

}  // namespace servidor
