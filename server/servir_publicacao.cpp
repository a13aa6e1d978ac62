/*
 * Settles which socket publishing uses, then builds the handler over it. The result of
 * abrirEscutaDaPublicacao goes to publicacaoNoAr, which relies on the store having been checked
 * there. An empty socket with ok still true means publishing is off, not that it failed.
 */
#include "server/servir_publicacao.h"

#include "server/publicacao/enderecos.h"

#include <unistd.h>

namespace servidor {

namespace {

// "127.0.0.1:8455" or "[::1]:8455" as the socket describes itself: the address alone.
std::string enderecoSemPorta(const std::string& e)
{
    // The last colon is the port's, so IPv6 keeps its own: "[::1]:8455" becomes "[::1]", then
    // "::1".
    std::string a = e.substr(0, e.rfind(':'));
    if (a.size() >= 2 && a.front() == '[' && a.back() == ']')
        a = a.substr(1, a.size() - 2);
    return a;
}

}  // namespace

EscutaDaPublicacao abrirEscutaDaPublicacao(const ComandoServir& c, std::optional<Escuta> doSystemd, std::ostream& erros)
{
    EscutaDaPublicacao r;
    // On failure a socket received from systemd is closed here, since it is not handed on in the
    // result.
    const auto falhar = [&](const std::string& motivo) {
        if (doSystemd)
            ::close(doSystemd->fd);
        erros << "erro: " << motivo << "\n";
        r.ok = false;
        return r;
    };
    if (!doSystemd && !c.publicacao)
        return r;
    // What is published is written to the store: the demo in memory has none.
    if (!c.banco)
        return falhar("a publicação das lotéricas pede --banco");
    // A socket from systemd wins over the address and port of --publicacao; only its via still
    // counts.
    if (doSystemd) {
        // The unit's address is the operator's word as --publicacao's is, and
        // held to the same rule: loopback, or nginx named.
        const bool via = c.publicacao && c.publicacao->via;
        if (!via && !ehLoopback(enderecoSemPorta(doSystemd->endereco)))
            return falhar("o socket da publicação passado pelo systemd (" + doSystemd->endereco
                          + ") não é do loopback: fora dele, só atrás do nginx, dando o endereço dele em "
                            "--publicacao-via");
        r.escuta = doSystemd;
        r.doSystemd = true;
        return r;
    }
    auto aberta = abrirEscuta(c.publicacao->endereco, c.publicacao->porta);
    if (const auto* f = std::get_if<FalhaDeEscuta>(&aberta))
        return falhar("não foi possível escutar a publicação em " + c.publicacao->endereco + ":"
                      + std::to_string(c.publicacao->porta) + ": " + f->motivo);
    r.escuta = std::get<Escuta>(aberta);
    return r;
}

std::unique_ptr<PublicacaoNoAr> publicacaoNoAr(const ComandoServir& c, const EscutaDaPublicacao& e, Registro& registro,
                                               std::function<void()> aoMudar)
{
    // Null both when publishing is off and when opening failed: e.ok tells them apart.
    if (!e.escuta)
        return nullptr;
    auto p = std::make_unique<PublicacaoNoAr>();
    p->escuta = *e.escuta;
    p->doSystemd = e.doSystemd;
    OpcoesDoAtendente opcoes;
    opcoes.banco = *c.banco;
    if (c.publicacao)
        opcoes.via = c.publicacao->via;
    // The handler gets the boloes of the same object, which is declared before it and so destroyed
    // after it.
    p->atendente = std::make_unique<AtendentePublicacao>(std::move(opcoes), p->boloes, &registro, std::move(aoMudar));
    return p;
}

}  // namespace servidor
