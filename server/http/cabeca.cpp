#include "server/http/cabeca.h"

#include "server/base/caracteres.h"

#include <algorithm>
#include <charconv>

namespace servidor {

namespace {

// Longer than any method: what is still a word past this is no request we know.
constexpr std::size_t metodoMaisLongo = 32;

// The methods HTTP defines: one of these that a listener does not take is
// answered 405 with what it takes, any other 501.
constexpr std::string_view metodosConhecidos[] = {"GET",     "HEAD",    "POST",  "PUT",  "DELETE",
                                                  "CONNECT", "OPTIONS", "TRACE", "PATCH"};

Recusa recusa(std::string motivo, int status = 400)
{
    return Recusa{status, std::move(motivo)};
}

// The first word of a request line, whole or not yet: what can never
// become a method is refused as soon as it is seen, and the same way when
// the line comes whole, so that the cuts change nothing.
std::optional<Recusa> primeiraPalavra(std::string_view inicio)
{
    const std::string_view palavra = inicio.substr(0, std::min(inicio.find(' '), metodoMaisLongo + 1));
    if (!std::all_of(palavra.begin(), palavra.end(), deToken))
        return recusa("linha de pedido ilegível");
    if (palavra.size() > metodoMaisLongo)
        return recusa("método desconhecido", 501);
    return std::nullopt;
}

// One field line, without its CR LF.
std::optional<Recusa> conferirCampo(std::string_view linha)
{
    if (!linha.empty() && espacoOuTab(linha.front()))
        return recusa("cabeçalho dobrado em mais de uma linha");
    const auto doisPontos = linha.find(':');
    if (doisPontos == std::string_view::npos || !token(linha.substr(0, doisPontos)))
        return recusa("cabeçalho ilegível");
    const std::string_view valor = linha.substr(doisPontos + 1);
    if (std::any_of(valor.begin(), valor.end(), controleForaDeTab))
        return recusa("byte de controle num cabeçalho");
    return std::nullopt;
}

}  // namespace

void LeitorDeCabeca::recomecar()
{
    pos_ = busca_ = 0;
    primeiraLida_ = false;
    metodo_ = tamanhoMetodo_ = alvo_ = tamanhoAlvo_ = 0;
    http11_ = true;
    campos_.clear();
    cabecalhos_.clear();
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
            if (!primeiraLida_ && entrada.substr(pos_) != "\r")
                if (auto r = primeiraPalavra(entrada.substr(pos_)))
                    return *r;
            return CabecaIncompleta{};
        }
        const std::size_t inicio = pos_;
        pos_ = busca_ = fim + 1;
        // Judged first, as when the line had not yet come whole.
        if (!primeiraLida_)
            if (auto r = primeiraPalavra(entrada.substr(inicio, fim - inicio)))
                return *r;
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
    // Method, target and version, one SP between each: a target with a
    // blank in it would be read by some as two words, by others as one.
    const auto primeiro = linha.find(' ');
    const auto segundo = primeiro == std::string_view::npos ? primeiro : linha.find(' ', primeiro + 1);
    const auto ultimo = linha.rfind(' ');
    // Kept for the log, even of a line refused.
    if (segundo != std::string_view::npos) {
        metodo_ = inicio;
        tamanhoMetodo_ = primeiro;
        alvo_ = inicio + primeiro + 1;
        tamanhoAlvo_ = ultimo - primeiro - 1;
    }
    if (segundo == std::string_view::npos || segundo != ultimo || segundo == primeiro + 1
        || !token(linha.substr(0, primeiro)))
        return recusa("linha de pedido ilegível");
    const std::string_view alvo = linha.substr(primeiro + 1, segundo - primeiro - 1);
    if (std::any_of(alvo.begin(), alvo.end(), controle))
        return recusa("byte de controle no endereço");
    const std::string_view versao = linha.substr(ultimo + 1);
    const auto digito = [](char c) { return c >= '0' && c <= '9'; };
    if (versao.size() != 8 || !versao.starts_with("HTTP/") || !digito(versao[5]) || versao[6] != '.'
        || !digito(versao[7]))
        return recusa("versão de HTTP ilegível");
    if (versao != "HTTP/1.1" && versao != "HTTP/1.0")
        return recusa("só HTTP/1.0 e HTTP/1.1 são atendidos", 505);
    http11_ = versao == "HTTP/1.1";
    return metodoAceito(linha.substr(0, primeiro));
}

std::optional<Recusa> LeitorDeCabeca::metodoAceito(std::string_view metodo) const
{
    if (std::find(regra_.metodos.begin(), regra_.metodos.end(), metodo) != regra_.metodos.end())
        return std::nullopt;
    if (std::find(std::begin(metodosConhecidos), std::end(metodosConhecidos), metodo) == std::end(metodosConhecidos))
        return recusa("método desconhecido", 501);
    std::string aceitos;
    for (const std::string& m : regra_.metodos)
        aceitos += (aceitos.empty() ? "" : ", ") + m;
    return Recusa{405, "método não aceito aqui", {{"Allow", aceitos}}};
}

LeituraDaCabeca LeitorDeCabeca::concluir(std::string_view entrada)
{
    cabecalhos_.clear();
    for (const Campo& c : campos_)
        cabecalhos_.emplace_back(entrada.substr(c.nome, c.tamanhoNome), entrada.substr(c.valor, c.tamanhoValor));
    if (auto r = conferirCabecalhos(cabecalhos_, http11_, regra_.corpoMaximo))
        return *r;
    Cabeca c;
    c.bytes = pos_;
    c.metodo = entrada.substr(metodo_, tamanhoMetodo_);
    c.alvo = entrada.substr(alvo_, tamanhoAlvo_);
    c.campos = cabecalhos_;
    c.http11 = http11_;
    bool fechar = false, manter = false;
    for (const auto& [nome, valor] : cabecalhos_) {
        if (mesmoNome(nome, "Connection")) {
            fechar = fechar || listaNomeia(valor, "close");
            manter = manter || listaNomeia(valor, "keep-alive");
        } else if (mesmoNome(nome, "Expect")) {
            // A list, however many fields it comes in.
            c.pedeContinuar = c.pedeContinuar || listaNomeia(valor, "100-continue");
        } else if (mesmoNome(nome, "Content-Length")) {
            // Plain digits within the bound: conferirCabecalhos() saw to it.
            std::from_chars(valor.data(), valor.data() + valor.size(), c.tamanho);
        }
    }
    c.manterEmHttp10 = !http11_ && manter && !fechar;
    c.manter = !fechar && (http11_ || manter);
    return c;
}

Recusa LeitorDeCabeca::grandeDemais() const
{
    if (!primeiraLida_)
        return recusa("endereço longo demais", 414);
    return recusa("cabeçalho longo demais", 431);
}

}  // namespace servidor
