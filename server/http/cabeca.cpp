#include "server/http/cabeca.h"

#include <strings.h>

#include <algorithm>
#include <charconv>

namespace servidor {

namespace {

// Longer than any method: what is still a word past this is no request.
constexpr std::size_t metodoMaisLongo = 32;

bool mesmoNome(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The characters of a token (a method, a field's name).
bool deToken(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')
        || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool token(std::string_view t)
{
    return !t.empty() && std::all_of(t.begin(), t.end(), deToken);
}

bool espaco(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view aparar(std::string_view v)
{
    while (!v.empty() && espaco(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && espaco(v.back()))
        v.remove_suffix(1);
    return v;
}

// Whether `lista` (a comma-separated field value) names `item`.
bool nomeia(std::string_view lista, std::string_view item)
{
    for (std::size_t i = 0; i <= lista.size();) {
        const auto fim = std::min(lista.find(',', i), lista.size());
        if (mesmoNome(aparar(lista.substr(i, fim - i)), item))
            return true;
        i = fim + 1;
    }
    return false;
}

Recusa recusa(std::string motivo, int status = 400)
{
    return Recusa{status, std::move(motivo)};
}

}  // namespace

std::optional<Recusa> conferirCampo(std::string_view linha)
{
    if (!linha.empty() && espaco(linha.front()))
        return recusa("cabeçalho dobrado em mais de uma linha");
    const auto doisPontos = linha.find(':');
    if (doisPontos == std::string_view::npos || !token(linha.substr(0, doisPontos)))
        return recusa("cabeçalho ilegível");
    const std::string_view valor = linha.substr(doisPontos + 1);
    if (std::any_of(valor.begin(), valor.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return (u < 0x20 && c != '\t') || u == 0x7F;
        }))
        return recusa("byte de controle num cabeçalho");
    return std::nullopt;
}

void LeitorDeCabeca::recomecar()
{
    *this = LeitorDeCabeca(corpoMaximo_, metodos_);
}

LeituraDaCabeca LeitorDeCabeca::continuar(std::string_view entrada)
{
    for (;;) {
        if (!primeiraLida_) {
            // Blank lines before a request are let go, as the protocol allows.
            for (;;) {
                if (entrada.substr(pos_, 2) == "\r\n")
                    pos_ += 2;
                else if (entrada.substr(pos_, 1) == "\n")
                    pos_ += 1;
                else
                    break;
            }
            busca_ = std::max(busca_, pos_);
        }
        const auto fim = entrada.find('\n', busca_);
        if (fim == std::string_view::npos) {
            busca_ = entrada.size();
            // What can never become a method is refused without waiting for more.
            if (!primeiraLida_ && entrada.substr(pos_) != "\r") {
                const std::string_view inicio = entrada.substr(pos_, metodoMaisLongo + 1);
                const std::string_view metodo = inicio.substr(0, inicio.find(' '));
                if (!std::all_of(metodo.begin(), metodo.end(), deToken) || metodo.size() > metodoMaisLongo)
                    return recusa("linha de pedido ilegível");
            }
            return CabecaIncompleta{};
        }
        const std::size_t inicio = pos_;
        pos_ = busca_ = fim + 1;
        // A bare LF ends a line as CR LF does, as the protocol allows; a CR anywhere else has no reading.
        const std::size_t semCr = fim > inicio && entrada[fim - 1] == '\r' ? fim - 1 : fim;
        const std::string_view linha = entrada.substr(inicio, semCr - inicio);
        if (linha.find('\r') != std::string_view::npos)
            return recusa("CR solto no meio de uma linha");
        if (!primeiraLida_) {
            primeiraLida_ = true;
            if (auto r = linhaDePedido(linha, inicio))
                return *r;
        } else if (linha.empty()) {
            return concluir(entrada);
        } else {
            if (auto r = conferirCampo(linha))
                return *r;
            const auto doisPontos = linha.find(':');
            const std::string_view valor = aparar(linha.substr(doisPontos + 1));
            campos_.push_back({inicio, doisPontos, std::size_t(valor.data() - entrada.data()), valor.size()});
        }
    }
}

std::optional<Recusa> LeitorDeCabeca::linhaDePedido(std::string_view linha, std::size_t inicio)
{
    const auto primeiro = linha.find(' '), ultimo = linha.rfind(' ');
    if (primeiro == std::string_view::npos || primeiro == ultimo || ultimo == primeiro + 1
        || !token(linha.substr(0, primeiro)) || primeiro > metodoMaisLongo)
        return recusa("linha de pedido ilegível");
    const std::string_view versao = linha.substr(ultimo + 1);
    const auto digito = [](char c) { return c >= '0' && c <= '9'; };
    if (versao.size() != 8 || !versao.starts_with("HTTP/") || !digito(versao[5]) || versao[6] != '.'
        || !digito(versao[7]))
        return recusa("versão de HTTP ilegível");
    if (versao != "HTTP/1.1" && versao != "HTTP/1.0")
        return recusa("só HTTP/1.0 e HTTP/1.1 são atendidos", 505);
    http11_ = versao == "HTTP/1.1";
    metodo_ = inicio;
    tamanhoMetodo_ = primeiro;
    alvo_ = inicio + primeiro + 1;
    tamanhoAlvo_ = ultimo - primeiro - 1;
    return std::nullopt;
}

LeituraDaCabeca LeitorDeCabeca::concluir(std::string_view entrada)
{
    std::vector<Cabecalho> cabecalhos;
    cabecalhos.reserve(campos_.size());
    for (const Campo& c : campos_)
        cabecalhos.emplace_back(entrada.substr(c.nome, c.tamanhoNome), entrada.substr(c.valor, c.tamanhoValor));
    if (auto r = conferirCabecalhos(cabecalhos, http11_, corpoMaximo_))
        return *r;
    Cabeca c;
    c.bytes = pos_;
    c.metodo = entrada.substr(metodo_, tamanhoMetodo_);
    c.alvo = entrada.substr(alvo_, tamanhoAlvo_);
    c.http11 = http11_;
    const bool atendido = metodos_ ? std::find(metodos_->begin(), metodos_->end(), c.metodo) != metodos_->end()
                                   : c.metodo == "GET" || c.metodo == "HEAD";
    if (!atendido)
        return recusa("só GET é atendido");
    bool fechar = false, manter = false;
    for (const auto& [nome, valor] : cabecalhos) {
        if (mesmoNome(nome, "Connection")) {
            fechar = fechar || nomeia(valor, "close");
            manter = manter || nomeia(valor, "keep-alive");
        } else if (mesmoNome(nome, "Expect")) {
            c.pedeContinuar = mesmoNome(valor, "100-continue");
        } else if (mesmoNome(nome, "Transfer-Encoding")) {
            c.corpo = FormaDoCorpo::pedacos;
        } else if (mesmoNome(nome, "Content-Length")) {
            // Plain digits within the bound: conferirCabecalhos() saw to it.
            std::from_chars(valor.data(), valor.data() + valor.size(), c.tamanho);
            c.corpo = c.tamanho > 0 ? FormaDoCorpo::tamanho : FormaDoCorpo::nenhum;
        }
    }
    c.manterEmHttp10 = !http11_ && manter && !fechar;
    c.manter = !fechar && (http11_ || manter);
    c.campos = std::move(cabecalhos);
    return c;
}

Recusa LeitorDeCabeca::grandeDemais() const
{
    if (!primeiraLida_)
        return recusa("endereço longo demais", 414);
    return recusa("cabeçalho longo demais", 431);
}

}  // namespace servidor
