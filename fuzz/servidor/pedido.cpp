// The raw request target as the server reads it: a refusal whose reason
// fits one line, or a request whose values, built into a target again,
// read back the same. The whole answer then keeps to the shapes that the
// client reads: CR LF lines, result lines naming a shop.
#include "fuzz/servidor/apoio.h"
#include "server/http/resposta_http.h"
#include "server/protocolo/atender.h"
#include "server/http/enquadramento.h"
#include "server/acervo/banco.h"
#include "server/acervo/carregar_acervo.h"
#include "server/demo/demo.h"
#include "server/protocolo/pedido.h"
#include "server/protocolo/respostas.h"
#include "server/protocolo/url.h"
#include "server/base/utf8.h"

#include <optional>

using namespace servidor;

namespace {

const Acervo& acervo()
{
    static const Acervo a = [] {
        Banco banco(":memory:", Banco::Modo::criar);
        gerarDemo(banco, TamanhoDemo{8, 60, 1, 20});
        return carregarAcervo(banco);
    }();
    return a;
}

// Everything but A-Z a-z 0-9 - . _ ~ as %hh.
std::string codificar(std::string_view texto)
{
    static constexpr char hexa[] = "0123456789ABCDEF";
    std::string t;
    for (const char c : texto) {
        const auto b = static_cast<unsigned char>(c);
        const bool livre = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || c == '-'
                           || c == '.' || c == '_' || c == '~';
        if (livre)
            t += c;
        else
            t += {'%', hexa[b >> 4], hexa[b & 15]};
    }
    return t;
}

template <class T> std::optional<T> relido(const std::string& alvo)
{
    const OuErro<Pedido> p = lerPedido(alvo);
    if (const Pedido* lido = std::get_if<Pedido>(&p))
        if (const T* t = std::get_if<T>(lido))
            return *t;
    return std::nullopt;
}

bool semEspacosNasPontas(std::string_view t)
{
    return !t.empty() && t.front() != ' ' && t.back() != ' ';
}

struct Conferir final {
    void operator()(const PedidoConcurso&) const
    {
        fuzz::exigir(relido<PedidoConcurso>("/menupc&versao=%202.3").has_value(), "the contest reads back");
    }

    void operator()(const PedidoBoloes& p) const
    {
        fuzz::exigir(p.toleranciaTriplos >= 0 && p.toleranciaTriplos <= 5 && p.toleranciaAmarelos >= 0
                         && p.toleranciaAmarelos <= 5,
                     "tolerances are digits 0 to 5");
        fuzz::exigir(fuzz::colunasUmaVez(p.palpite), "each column stands once in a row");
        const auto b = relido<PedidoBoloes>(
            "/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=" + std::to_string(p.toleranciaTriplos)
            + "&ap=" + std::to_string(p.toleranciaAmarelos) + "&mat=" + fuzz::escrever(p.palpite) + "&user=1&timer=1");
        fuzz::exigir(b && b->toleranciaTriplos == p.toleranciaTriplos && b->toleranciaAmarelos == p.toleranciaAmarelos
                         && fuzz::iguais(b->palpite, p.palpite),
                     "the pool search reads back the same");
    }

    void operator()(const PedidoLoterica& p) const
    {
        fuzz::exigir(semEspacosNasPontas(p.texto) && p.texto.size() <= maximoTextoPesquisa && utf8Valido(p.texto),
                     "a shop search text is trimmed UTF-8 of bounded size");
        const auto l = relido<PedidoLoterica>("/PesquisarJogosPeloCdigo=" + codificar(p.texto) + "&user=1");
        fuzz::exigir(l && l->texto == p.texto, "the shop search reads back the same");
    }

    void operator()(const PedidoDetalhes& p) const
    {
        fuzz::exigir(semEspacosNasPontas(p.codigo) && p.codigo.find(';') == std::string::npos && utf8Valido(p.codigo),
                     "a shop code is trimmed UTF-8 without ';'");
        const auto d = relido<PedidoDetalhes>("/loteca.php?PegarLoterica=" + codificar("linha; " + p.codigo)
                                              + "&versao=%202.3&user=1");
        fuzz::exigir(d && d->codigo == p.codigo, "the details request reads back the same");
    }

    void operator()(const PedidoRanking& p) const
    {
        const auto r = relido<PedidoRanking>(
            std::string(p.criterio == Criterio::secos ? "/controle.php?rankings=" : "/controle.php?rankings2=")
            + "user=1&nomeapp=ravelta_app");
        fuzz::exigir(r && r->criterio == p.criterio, "the ranking reads back the same");
    }
};

// Lines cut only by CR LF: no CR or LF on its own.
bool soCrlf(std::string_view t)
{
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\r' && (i + 1 == t.size() || t[i + 1] != '\n'))
            return false;
        if (t[i] == '\n' && (i == 0 || t[i - 1] != '\r'))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    // Straight from libFuzzer's buffer, so that a read past the end is caught.
    const std::string_view bruto(reinterpret_cast<const char*>(dados), tamanho);
    // As the HTTP layer does: the origin form first, then the request.
    const OuErro<std::string_view> origem = alvoDeOrigem(bruto);
    if (const Erro* e = std::get_if<Erro>(&origem)) {
        fuzz::exigir(fuzz::motivoDeUmaLinha(e->motivo), "a refused target's reason is one line");
        return 0;
    }
    const std::string_view alvo = std::get<std::string_view>(origem);
    fuzz::exigir(alvo.empty() || alvo.front() == '/' || alvo == bruto, "an absolute form stands for its path");
    const OuErro<Pedido> pedido = lerPedido(alvo);
    const Resposta r = atender(acervo(), alvo);
    if (const Erro* e = std::get_if<Erro>(&pedido)) {
        fuzz::exigir(fuzz::motivoDeUmaLinha(e->motivo) && utf8Valido(e->motivo), "a refusal is one line of UTF-8");
        fuzz::exigir(r.status == 400 && r.corpo == corpoDeErro(e->motivo), "a refusal is answered with 400");
        fuzz::exigir(r.corpo.find("\r\n") == r.corpo.size() - 2, "a refusal's body is one line");
        return 0;
    }
    const Pedido& p = std::get<Pedido>(pedido);
    std::visit(Conferir{}, p);
    fuzz::exigir(r.status == 200 && soCrlf(r.corpo), "an answer is 200, in CR LF lines");
    if (std::holds_alternative<PedidoBoloes>(p) || std::holds_alternative<PedidoLoterica>(p)) {
        if (r.corpo == semResultados)
            return 0;
        fuzz::exigir(r.corpo.ends_with("\r\n"), "result lines end in CR LF");
        for (std::size_t i = 0, fim; (fim = r.corpo.find("\r\n", i)) != std::string::npos; i = fim + 2)
            fuzz::exigir(r.corpo.substr(i, fim - i).find(';') != std::string::npos, "every result line names a shop");
    }
    return 0;
}
