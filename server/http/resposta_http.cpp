/*
 * Builds the head of an HTTP answer by appending to the caller's string, and answers the questions
 * that go with it: the phrase for a status, whether it carries a body, whether a handler's fields
 * may be sent. escreverCabecalho does not check what it is given, so camposValidos has to be asked
 * first. The only state is the date text, kept per thread, so no lock is needed.
 */
#include "server/http/resposta_http.h"

#include "server/base/formato.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <ctime>

namespace servidor {

namespace {

// The date field changes once a second; each thread writes it anew only then.
std::string_view campoDeData()
{
    // No real time matches -1, so a thread's first call fills the buffer. The view returned points
    // into it and holds until this thread's next call; escreverCabecalho copies it at once.
    thread_local std::time_t segundo = -1;
    thread_local char texto[64];
    thread_local std::size_t tamanho = 0;
    const std::time_t agora = std::time(nullptr);
    if (agora != segundo) {
        segundo = agora;
        std::tm utc{};
        ::gmtime_r(&agora, &utc);
        // 37 bytes in the "C" locale, well within the 64. Day and month names follow the process's
        // locale, and HTTP wants the English ones.
        tamanho = std::strftime(texto, sizeof texto, "Date: %a, %d %b %Y %H:%M:%S GMT\r\n", &utc);
    }
    return {texto, tamanho};
}

}  // namespace

std::string_view frase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 422:
        return "Unprocessable Content";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    // The number still goes out: 302 would read "302 Unknown".
    default:
        return "Unknown";
    }
}

namespace {

bool deToken(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')
           || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool valorLimpo(std::string_view v)
{
    return std::none_of(v.begin(), v.end(), [](char c) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and, without the cast, would
        // count as below 0x20. CR and LF are refused here; a tab passes.
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\t') || u == 0x7F;
    });
}

// Those the transport says itself: a second one would make the answer read two ways.
bool doTransporte(std::string_view nome)
{
    // Sizes are compared first, or "Con" would match the start of "Connection".
    for (const std::string_view proprio :
         {"Content-Length", "Content-Type", "Connection", "Date", "Transfer-Encoding", "Keep-Alive", "Upgrade"})
        if (nome.size() == proprio.size() && ::strncasecmp(nome.data(), proprio.data(), nome.size()) == 0)
            return true;
    return false;
}

}  // namespace

bool camposValidos(std::string_view tipo, std::span<const CampoDaResposta> campos)
{
    if (!valorLimpo(tipo))
        return false;
    return std::all_of(campos.begin(), campos.end(), [](const CampoDaResposta& c) {
        // all_of is true of an empty name, hence the separate test.
        return !c.first.empty() && std::all_of(c.first.begin(), c.first.end(), deToken) && !doTransporte(c.first)
               && valorLimpo(c.second);
    });
}

bool temCorpo(int status)
{
    return status >= 200 && status != 204 && status != 304;
}

void escreverCabecalho(std::string& saida, int status, std::size_t tamanho, SeguirConexao seguir, std::string_view tipo,
                       std::span<const CampoDaResposta> campos)
{
    // Room for the 20 digits of the largest 64-bit size, so to_chars cannot run out.
    char numero[24];
    saida += "HTTP/1.1 ";
    saida.append(numero, std::to_chars(numero, numero + sizeof numero, status).ptr);
    saida += ' ';
    saida += frase(status);
    saida += "\r\n";
    saida += campoDeData();
    if (seguir == SeguirConexao::fechar)
        saida += "Connection: close\r\n";
    else if (seguir == SeguirConexao::manterEmHttp10)
        saida += "Connection: Keep-Alive\r\n";
    if (temCorpo(status)) {
        saida += "Content-Type: ";
        saida += tipo.empty() ? tipoTexto : tipo;
        saida += "\r\n";
    }
    for (const auto& [nome, valor] : campos) {
        saida += nome;
        saida += ": ";
        saida += valor;
        saida += "\r\n";
    }
    // Written even when the size is 0: on a connection that stays open, the client finds the end
    // of the answer by it.
    if (temCorpo(status)) {
        saida += "Content-Length: ";
        saida.append(numero, std::to_chars(numero, numero + sizeof numero, tamanho).ptr);
        saida += "\r\n";
    }
    saida += "\r\n";
}

std::string corpoDeErro(std::string_view motivo)
{
    return "pedido inválido: " + std::string(motivo) + std::string(crlf);
}

}  // namespace servidor
