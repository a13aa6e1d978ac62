#include "fuzz/servidor/juizo.h"

#include "fuzz/servidor/referencia.h"
#include "server/base/caracteres.h"
#include "server/http/leitura.h"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

namespace juiz {

namespace {

using servidor::LeitorDePedidos;
using servidor::RegraDoOuvinte;
using Campos = std::vector<std::pair<std::string, std::string>>;

// The methods HTTP defines: the server answers 405 to these where a
// listener does not take them, 501 to any other.
constexpr std::string_view definidos[] = {"GET",     "HEAD",    "POST",  "PUT",  "DELETE",
                                          "CONNECT", "OPTIONS", "TRACE", "PATCH"};
constexpr std::size_t metodoMaisLongo = 32;

struct Evento final {
    LeitorDePedidos::Tipo tipo = LeitorDePedidos::Tipo::maisBytes;
    std::size_t fim = 0;  // where what it consumed ends, from the first byte
    std::string metodo, alvo, corpo;
    Campos campos;
    bool http11 = true, manter = true;
    int status = 0;
    Campos camposDaRecusa;
};

// The server's reading, every byte given at once, as the connection gives them.
std::vector<Evento> lerComONosso(std::string_view bytes, const RegraDoOuvinte& regra, std::size_t cabecaMaxima)
{
    LeitorDePedidos leitor(cabecaMaxima, regra);
    std::vector<Evento> eventos;
    for (std::size_t pos = 0;;) {
        const LeitorDePedidos::Passo p = leitor.ler(bytes.substr(pos));
        pos += p.consumidos;
        Evento e;
        e.tipo = p.tipo;
        e.fim = pos;
        if (p.tipo == LeitorDePedidos::Tipo::pedido) {
            const servidor::PedidoLido& lido = leitor.pedido();
            e.metodo = lido.metodo;
            e.alvo = lido.alvo;
            e.corpo = lido.corpo;
            for (const servidor::CampoHttp& c : lido.campos)
                e.campos.emplace_back(c.nome, c.valor);
            e.http11 = lido.http11;
            e.manter = lido.manter;
        } else if (p.tipo == LeitorDePedidos::Tipo::recusa) {
            e.status = leitor.recusa().status;
            e.camposDaRecusa = leitor.recusa().campos;
        } else if (p.tipo == LeitorDePedidos::Tipo::maisBytes) {
            if (p.consumidos == 0 || pos == bytes.size())
                return eventos;
            continue;
        }
        eventos.push_back(std::move(e));
        if (p.tipo == LeitorDePedidos::Tipo::recusa)
            return eventos;
    }
}

// What is left of the bytes from a request's first, in the form Beast
// reads: the blank lines before the request line dropped, and each line of
// the head ended by CR LF. The server takes both forms (RFC 9112 §2.2);
// Beast takes only this one.
struct Normalizado final {
    std::string texto;
    std::size_t cabeca = std::string::npos;          // where the head ends in `texto`
    std::size_t cabecaOriginal = std::string::npos;  // and in the bytes as sent
    std::size_t linhaOriginal = std::string::npos;   // where the request line ends in them
    bool dobra = false;                              // a field line begins with a blank
};

Normalizado normalizar(std::string_view resto)
{
    Normalizado n;
    std::size_t i = 0;
    for (;;) {
        if (resto.substr(i, 2) == "\r\n")
            i += 2;
        else if (resto.substr(i, 1) == "\n")
            i += 1;
        else
            break;
    }
    for (bool primeira = true;; primeira = false) {
        const auto lf = resto.find('\n', i);
        if (lf == std::string_view::npos) {
            n.texto.append(resto.substr(i));
            return n;
        }
        std::string_view linha = resto.substr(i, lf - i);
        if (linha.ends_with('\r'))
            linha.remove_suffix(1);
        i = lf + 1;
        if (primeira)
            n.linhaOriginal = i;
        else if (linha.empty()) {
            n.texto.append("\r\n");
            n.cabeca = n.texto.size();
            n.cabecaOriginal = i;
            n.texto.append(resto.substr(i));
            return n;
        } else if (servidor::espacoOuTab(linha.front())) {
            n.dobra = true;
        }
        n.texto.append(linha);
        n.texto.append("\r\n");
    }
}

std::string minusculas(std::string t)
{
    std::transform(t.begin(), t.end(), t.begin(), servidor::minuscula);
    return t;
}

bool nomeia(std::string_view lista, std::string_view opcao)
{
    for (std::size_t i = 0; i <= lista.size();) {
        const auto fim = std::min(lista.find(',', i), lista.size());
        if (servidor::mesmoNome(servidor::aparar(lista.substr(i, fim - i)), opcao))
            return true;
        i = fim + 1;
    }
    return false;
}

std::size_t contar(const Campos& campos, std::string_view nome)
{
    return std::size_t(
        std::count_if(campos.begin(), campos.end(), [&](const auto& c) { return servidor::mesmoNome(c.first, nome); }));
}

std::string imprimir(std::string_view t)
{
    std::string s;
    for (const char c : t.substr(0, 160)) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '\\') {
            s += c;
        } else {
            static constexpr char hexa[] = "0123456789abcdef";
            s += "\\x";
            s += hexa[u >> 4];
            s += hexa[u & 15];
        }
    }
    return t.size() > 160 ? s + "…" : s;
}

std::string imprimir(const Campos& campos)
{
    std::string s;
    for (const auto& [nome, valor] : campos)
        s += "[" + imprimir(nome) + ": " + imprimir(valor) + "]";
    return s;
}

// A Proxy-Connection field: no RFC defines it, so the server does not read
// it; Beast reads it as it reads Connection, its syntax and its options.
bool temProxyConnection(const Campos& campos)
{
    return contar(campos, "Proxy-Connection") > 0;
}

// Whether one of the whole field lines of the head is a Proxy-Connection
// that Beast refuses for its syntax.
bool proxyConnectionIlegivel(const Normalizado& n)
{
    const std::string_view t = std::string_view(n.texto).substr(0, n.cabeca);
    for (auto i = t.find("\r\n"); i != std::string_view::npos;) {
        const auto fim = t.find("\r\n", i + 2);
        if (fim == std::string_view::npos)
            break;
        const std::string_view linha = t.substr(i + 2, fim - i - 2);
        const auto dois = linha.find(':');
        if (dois != std::string_view::npos && servidor::mesmoNome(linha.substr(0, dois), "Proxy-Connection")
            && !listaDeTokensDaReferencia(servidor::aparar(linha.substr(dois + 1))))
            return true;
        i = fim;
    }
    return false;
}

// The statuses with which the server may refuse a request that Beast
// takes (or has taken as far as it goes): the intended differences that
// end in a refusal, each for its reason.
std::set<int> previstas(const LeituraDeReferencia& b, const Normalizado& n, std::size_t resto,
                        const RegraDoOuvinte& regra, std::size_t cabecaMaxima)
{
    std::set<int> s;
    // Only the listener's methods (RFC 9110 §9.1): 405 for one HTTP
    // defines, with those taken, 501 for any other (Beast takes any token).
    if (b.linhaLida && std::find(regra.metodos.begin(), regra.metodos.end(), b.metodo) == regra.metodos.end())
        s.insert(std::find(std::begin(definidos), std::end(definidos), b.metodo) != std::end(definidos) ? 405 : 501);
    // A first word already longer than any method, refused before its line ends.
    if (!b.linhaLida && n.texto.size() > metodoMaisLongo
        && std::all_of(n.texto.begin(), n.texto.begin() + metodoMaisLongo + 1, servidor::deToken))
        s.insert(501);
    // A folded field is refused (RFC 9112 §5.2); Beast joins its lines.
    if (n.dobra)
        s.insert(400);
    // The head past the server's bound (Beast's is set beyond reach).
    if (n.cabecaOriginal == std::string::npos ? resto >= cabecaMaxima : n.cabecaOriginal > cabecaMaxima)
        s.insert(n.linhaOriginal == std::string::npos || n.linhaOriginal > cabecaMaxima ? 414 : 431);
    if (b.cabecaLida) {
        // One Host, none missing in HTTP/1.1 (RFC 9112 §3.2); Beast leaves Host to its caller.
        const std::size_t hosts = contar(b.campos, "Host");
        if (hosts > 1 || (b.versao == 11 && hosts == 0))
            s.insert(400);
        // Two lengths or a list of them, even equal (RFC 9110 §8.6 lets a
        // recipient refuse them); Beast takes equal ones as one.
        if (contar(b.campos, "Content-Length") > 1 || std::any_of(b.campos.begin(), b.campos.end(), [](const auto& c) {
                return servidor::mesmoNome(c.first, "Content-Length") && c.second.find(',') != std::string::npos;
            }))
            s.insert(400);
        // No listener reads chunks (411 for chunked, 400 where the end of
        // the body is in doubt, 501 for another coding); Beast reads them,
        // and takes a Transfer-Encoding without chunked last as no body.
        if (contar(b.campos, "Transfer-Encoding") > 0)
            s.insert({400, 411, 501});
    }
    return s;
}

std::string juntar(const std::vector<std::string>& metodos)
{
    std::string t;
    for (const std::string& m : metodos)
        t += (t.empty() ? "" : ", ") + m;
    return t;
}

// The server's refusal of a request that Beast takes, or waits to finish.
std::string julgarRecusa(const Evento& e, const LeituraDeReferencia& b, const Normalizado& n, std::size_t resto,
                         const RegraDoOuvinte& regra, std::size_t cabecaMaxima)
{
    const std::set<int> s = previstas(b, n, resto, regra, cabecaMaxima);
    if (!s.count(e.status)) {
        std::string porque;
        for (const int st : s)
            porque += ' ' + std::to_string(st);
        return "recusamos com " + std::to_string(e.status) + " o que o Beast "
               + (b.fim == LeituraDeReferencia::Fim::inteiro ? "aceita" : "ainda lê") + " (previstas:" + porque + ")";
    }
    const Campos allow = {{"Allow", juntar(regra.metodos)}};
    if (e.status == 405 && e.camposDaRecusa != allow)
        return "405 sem o Allow do ouvinte: " + imprimir(e.camposDaRecusa);
    return {};
}

// A request both take whole: read alike, to the same byte.
std::string julgarPedido(const Evento& e, std::size_t inicio, const LeituraDeReferencia& b, const Normalizado& n)
{
    if (b.bytes < n.cabeca)
        return "o Beast acaba o pedido antes da cabeça";
    const std::size_t fimDoBeast = inicio + n.cabecaOriginal + (b.bytes - n.cabeca);
    if (fimDoBeast != e.fim)
        return "o pedido acaba no byte " + std::to_string(e.fim) + " para nós, " + std::to_string(fimDoBeast)
               + " para o Beast";
    if (e.metodo != b.metodo || e.alvo != b.alvo)
        return "método e alvo: " + imprimir(e.metodo + ' ' + e.alvo) + " para nós, " + imprimir(b.metodo + ' ' + b.alvo)
               + " para o Beast";
    if (e.http11 != (b.versao == 11))
        return "versão: HTTP/1." + std::string(e.http11 ? "1" : "0") + " para nós, " + std::to_string(b.versao)
               + " para o Beast";
    Campos campos;
    for (const auto& [nome, valor] : b.campos)
        campos.emplace_back(minusculas(nome), valor);
    if (e.campos != campos)
        return "campos: " + imprimir(e.campos) + " para nós, " + imprimir(campos) + " para o Beast";
    if (e.corpo != b.corpo)
        return "corpo: " + imprimir(e.corpo) + " para nós, " + imprimir(b.corpo) + " para o Beast";
    // In HTTP/1.0 "close" beside "keep-alive" closes (RFC 9112 §9.6); Beast keeps it.
    bool manter = b.manter;
    if (b.versao == 10 && std::any_of(b.campos.begin(), b.campos.end(), [](const auto& c) {
            return servidor::mesmoNome(c.first, "Connection") && nomeia(c.second, "close");
        }))
        manter = false;
    if (!temProxyConnection(e.campos) && e.manter != manter)
        return std::string("a conexão ") + (e.manter ? "segue" : "fecha") + " para nós, não para o Beast";
    return {};
}

}  // namespace

const RegraDoOuvinte& ouvinteDoJuiz(std::uint8_t primeiro)
{
    static const RegraDoOuvinte jogadores;
    static const RegraDoOuvinte lojas{{"GET", "HEAD", "PUT", "DELETE"}, 512};
    return primeiro & 1 ? lojas : jogadores;
}

std::string divergencia(std::string_view bytes, const RegraDoOuvinte& regra, std::size_t cabecaMaxima)
{
    const std::vector<Evento> eventos = lerComONosso(bytes, regra, cabecaMaxima);
    std::size_t inicio = 0;
    bool continuou = false;
    for (const Evento& e : eventos) {
        const std::string_view resto = bytes.substr(inicio);
        if (e.tipo == LeitorDePedidos::Tipo::continuar) {
            continuou = true;
            continue;
        }
        const Normalizado n = normalizar(resto);
        LeituraDeReferencia b = lerComReferencia(n.texto, regra.corpoMaximo);
        const std::string onde = "no pedido que começa no byte " + std::to_string(inicio) + " (" + imprimir(resto)
                                 + "): ";
        if (e.tipo == LeitorDePedidos::Tipo::recusa) {
            // The server judges a line when it is whole; Beast may look
            // further ahead (eight bytes for a version): closing the head
            // tells whether it would refuse what came.
            if (b.fim == LeituraDeReferencia::Fim::incompleto)
                b = lerComReferencia(n.texto + "\r\n\r\n\r\n\r\n", regra.corpoMaximo);
            if (b.fim == LeituraDeReferencia::Fim::recusado)
                return {};
            const std::string d = julgarRecusa(e, b, n, resto.size(), regra, cabecaMaxima);
            return d.empty() ? d : onde + d;
        }
        if (b.fim != LeituraDeReferencia::Fim::inteiro) {
            if (b.fim == LeituraDeReferencia::Fim::recusado && proxyConnectionIlegivel(n))
                return {};  // the rest is not compared: where Beast would go on is unknown
            return onde + "aceitamos o que o Beast "
                   + (b.fim == LeituraDeReferencia::Fim::recusado ? "recusa (" + b.erro + ")" : "ainda lê");
        }
        if (std::string d = julgarPedido(e, inicio, b, n); !d.empty())
            return onde + d;
        // The differences are the server's to keep: what it refuses and Beast takes, it must refuse.
        if (const std::set<int> s = previstas(b, n, resto.size(), regra, cabecaMaxima); !s.empty())
            return onde + "aceitamos o que recusaríamos com " + std::to_string(*s.begin());
        // A Continue for a body that is awaited, and only then (RFC 9110 §10.1.1).
        const bool esperaContinue = b.versao == 11 && !e.corpo.empty()
                                    && std::any_of(b.campos.begin(), b.campos.end(), [](const auto& c) {
                                           return servidor::mesmoNome(c.first, "Expect")
                                                  && nomeia(c.second, "100-continue");
                                       });
        if (continuou != esperaContinue)
            return onde + (continuou ? "100 Continue sem corpo esperado" : "falta o 100 Continue");
        continuou = false;
        inicio = e.fim;
    }
    if (!eventos.empty() && eventos.back().tipo == LeitorDePedidos::Tipo::recusa)
        return {};
    // We wait for more of the last request: Beast must wait too, or refuse
    // what we would refuse once its lines are closed.
    const std::string_view resto = bytes.substr(inicio);
    const Normalizado n = normalizar(resto);
    const LeituraDeReferencia b = lerComReferencia(n.texto, regra.corpoMaximo);
    const std::string onde = "no fim (" + imprimir(resto) + "): ";
    if (b.fim == LeituraDeReferencia::Fim::inteiro)
        return onde + "o Beast lê um pedido inteiro onde esperamos mais";
    if (b.fim == LeituraDeReferencia::Fim::recusado) {
        if (proxyConnectionIlegivel(n))
            return {};
        const std::vector<Evento> fechado = lerComONosso(std::string(resto) + "\r\n\r\n", regra, cabecaMaxima);
        const auto recusa = std::find_if(fechado.begin(), fechado.end(),
                                         [](const Evento& e) { return e.tipo == LeitorDePedidos::Tipo::recusa; });
        const auto pedido = std::find_if(fechado.begin(), fechado.end(),
                                         [](const Evento& e) { return e.tipo == LeitorDePedidos::Tipo::pedido; });
        if (pedido != fechado.end() && (recusa == fechado.end() || pedido < recusa))
            return onde + "o Beast recusa (" + b.erro + ") o que, fechado, aceitamos";
        if (recusa == fechado.end())
            return onde + "o Beast recusa (" + b.erro + ") o que, fechado, ainda não recusamos";
    }
    return {};
}

}  // namespace juiz
