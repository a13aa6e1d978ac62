#include "server/publicacao/atendente_publicacao.h"

#include "server/base/registro.h"
#include "server/publicacao/chaves.h"
#include "server/publicacao/enderecos.h"
#include "server/publicacao/pagina.h"

#include <cctype>

namespace servidor {

namespace {

using Campos = std::vector<std::pair<std::string, std::string>>;

// Answers of the shops' path: never kept by a cache (they hold a shop's
// data behind its key), never taken for anything but what they say.
Campos camposDaApi()
{
    return {{"Cache-Control", "no-store"},
            {"X-Content-Type-Options", "nosniff"},
            {"Content-Security-Policy", "default-src 'none'; frame-ancestors 'none'"},
            {"Referrer-Policy", "no-referrer"}};
}

Resposta texto(int status, std::string corpo, Campos extra = {})
{
    Resposta r;
    r.status = status;
    r.corpo = std::move(corpo);
    r.campos = camposDaApi();
    r.campos.insert(r.campos.end(), extra.begin(), extra.end());
    return r;
}

// The same for a missing key, a wrong one, another shop's, a revoked one
// and a shop that does not exist: nothing tells which.
Resposta naoAutorizado()
{
    return texto(401, "não autorizado: o código da lotérica e a chave não conferem\n",
                 {{"WWW-Authenticate", "Bearer realm=\"publicacao\""}});
}

Resposta naoPermitido(std::string_view permitidos)
{
    return texto(405, "método não aceito aqui\n", {{"Allow", std::string(permitidos)}});
}

bool mesmoSemCaixa(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// "Bearer KEY", the scheme in any case; a key of the token68 form.
std::optional<std::string_view> chaveDoPedido(const PedidoHttp& p)
{
    std::string_view v = p.campo("authorization");
    constexpr std::string_view esquema = "bearer";
    if (v.size() <= esquema.size() || !mesmoSemCaixa(v.substr(0, esquema.size()), esquema) || v[esquema.size()] != ' ')
        return std::nullopt;
    v.remove_prefix(esquema.size());
    while (!v.empty() && v.front() == ' ')
        v.remove_prefix(1);
    if (v.empty() || v.size() > 256)
        return std::nullopt;
    for (const char c : v)
        if (!std::isalnum(static_cast<unsigned char>(c))
            && std::string_view("-._~+/=").find(c) == std::string_view::npos)
            return std::nullopt;
    return v;
}

std::string segundos(std::chrono::seconds s)
{
    return std::to_string(s.count());
}

bool escreve(std::string_view metodo)
{
    return metodo == "PUT" || metodo == "DELETE";
}

}  // namespace

struct AtendentePublicacao::Pedido final {
    const PedidoHttp& http;
    std::string loterica;
    std::string endereco;
    std::int64_t boloes = -1;  // unknown until a file is read
    std::string nota;          // for the log only
};

AtendentePublicacao::AtendentePublicacao(OpcoesDoAtendente opcoes, const BoloesDaLoterica& boloes, Registro* registro,
                                         std::function<void()> aoMudar)
    : opcoes_(std::move(opcoes)), boloes_(boloes), registro_(registro), aoMudar_(std::move(aoMudar)),
      freio_(opcoes_.freio, opcoes_.relogio)
{}

std::string AtendentePublicacao::cliente(const PedidoHttp& pedido) const
{
    std::string par = textoDoEndereco(pedido.endereco);
    const bool confiavel = ehLoopback(par) || (opcoes_.via && *opcoes_.via == par);
    if (confiavel) {
        const std::string_view real = pedido.campo("x-real-ip");
        if (!real.empty() && ehNumerico(real))
            return std::string(real);
    }
    return par;
}

Resposta AtendentePublicacao::atender(const PedidoHttp& pedido) const
{
    const std::string par = textoDoEndereco(pedido.endereco);
    if (!ehLoopback(par) && !(opcoes_.via && *opcoes_.via == par))
        return texto(403, "a publicação chega só pelo nginx\n");
    const Rota rota = lerRota(pedido.alvo);
    if (rota.tipo == Rota::Tipo::nenhuma)
        return texto(404, "nada aqui; a página da publicação está em /\n");
    if (rota.tipo == Rota::Tipo::boloes)
        return boloes(pedido, rota.loterica);
    return paginas(pedido, rota.tipo);
}

Resposta AtendentePublicacao::paginas(const PedidoHttp& pedido, Rota::Tipo tipo) const
{
    if (pedido.metodo != "GET" && pedido.metodo != "HEAD")
        return naoPermitido("GET, HEAD");
    Resposta r;
    switch (tipo) {
    case Rota::Tipo::script:
        r.corpo = paginaScript();
        r.tipo = "text/javascript; charset=utf-8";
        break;
    case Rota::Tipo::estilo:
        r.corpo = paginaEstilo();
        r.tipo = "text/css; charset=utf-8";
        break;
    default:
        r.corpo = paginaHtml();
        r.tipo = "text/html; charset=utf-8";
        break;
    }
    r.campos = {{"Content-Security-Policy", std::string(politicaDaPagina)},
                {"X-Content-Type-Options", "nosniff"},
                {"Referrer-Policy", "no-referrer"},
                {"X-Frame-Options", "DENY"},
                {"Cross-Origin-Opener-Policy", "same-origin"},
                {"Cross-Origin-Resource-Policy", "same-origin"},
                {"Cache-Control", "no-cache"}};
    return r;
}

Resposta AtendentePublicacao::boloes(const PedidoHttp& pedido, const std::string& loterica) const
{
    Pedido p{pedido, loterica, cliente(pedido), -1, {}};
    Resposta r;
    try {
        r = fazer(p);
    } catch (const Recusa& e) {
        p.nota = e.what();
        r = texto(409, std::string(e.what()) + "; nada foi gravado\n");
    } catch (const ErroBanco& e) {
        p.nota = e.what();
        // Busy: an import or a command holds the store; the shop sends again.
        if (e.ocupado())
            r = texto(503, "o banco do servidor está ocupado; nada foi gravado, tente de novo em instantes\n",
                      {{"Retry-After", "5"}});
        else
            r = texto(500, "erro no banco do servidor; nada foi gravado (o motivo está no registro do servidor)\n");
    }
    registrar(p, r);
    return r;
}

Resposta AtendentePublicacao::fazer(Pedido& p) const
{
    if (const auto espera = freio_.espera(p.endereco, p.loterica); espera.count() > 0) {
        p.nota = "freada: " + segundos(espera) + " s";
        return texto(429, "tentativas erradas demais; tente de novo em " + segundos(espera) + " s\n",
                     {{"Retry-After", segundos(espera)}});
    }
    const auto chave = chaveDoPedido(p.http);
    Banco banco(opcoes_.banco, escreve(p.http.metodo) ? Banco::Modo::escrita : Banco::Modo::leitura, opcoes_.espera);
    if (!chave || !conferirChave(banco, p.loterica, *chave)) {
        freio_.falhou(p.endereco, p.loterica);
        p.nota = chave ? "chave que não confere" : "sem chave";
        return naoAutorizado();
    }
    freio_.acertou(p.endereco, p.loterica);

    if (p.http.metodo == "GET" || p.http.metodo == "HEAD") {
        Resposta r = texto(200, boloes_.escrever(banco, p.loterica));
        r.tipo = "text/csv; charset=utf-8";
        return r;
    }
    if (p.http.metodo == "DELETE") {
        std::string resumo;
        {
            const std::lock_guard trava(escrita_);
            resumo = boloes_.retirar(banco, p.loterica);
        }
        if (aoMudar_)
            aoMudar_();
        p.boloes = 0;
        p.nota = resumo;
        return texto(200, resumo + "\n");
    }
    if (p.http.metodo != "PUT")
        return naoPermitido("GET, HEAD, PUT, DELETE");
    PublicacaoFeita feita;
    {
        const std::lock_guard trava(escrita_);
        feita = boloes_.substituir(banco, p.loterica, p.http.corpo);
    }
    p.boloes = feita.boloes;
    p.nota = feita.resumo;
    if (!feita.aceita) {
        std::string corpo;
        for (const Rejeicao& r : feita.rejeitadas)
            corpo += "linha " + std::to_string(r.linha) + ": " + r.motivo + "\n";
        return texto(422, corpo + feita.resumo + "\n");
    }
    if (aoMudar_)
        aoMudar_();
    return texto(200, feita.resumo + "\n");
}

void AtendentePublicacao::registrar(const Pedido& p, const Resposta& r) const
{
    if (!registro_)
        return;
    std::string linha = "publicação " + std::string(p.http.metodo) + " loterica=" + escaparParaRegistro(p.loterica)
                        + " endereco=" + escaparParaRegistro(p.endereco)
                        + " bytes=" + std::to_string(p.http.corpo.size())
                        + " boloes=" + (p.boloes < 0 ? std::string("-") : std::to_string(p.boloes))
                        + " resultado=" + std::to_string(r.status);
    if (!p.nota.empty())
        linha += " (" + escaparParaRegistro(p.nota) + ")";
    registro_->escrever(std::move(linha));
}

}  // namespace servidor
