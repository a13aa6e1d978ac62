#include "server/protocolo/pedido.h"

#include "server/base/caracteres.h"
#include "server/base/utf8.h"
#include "server/protocolo/url.h"

#include <optional>
#include <vector>

namespace servidor {

namespace {

constexpr std::string_view prefixoLoterica = "/PesquisarJogosPeloCdigo=";

struct Campo final {
    std::string_view nome;
    std::string_view valor;  // still encoded
};

Campo cortarCampo(std::string_view pedaco)
{
    const auto igual = pedaco.find('=');
    if (igual == std::string_view::npos)
        return {pedaco, {}};
    return {pedaco.substr(0, igual), pedaco.substr(igual + 1)};
}

std::vector<std::string_view> cortar(std::string_view texto, char separador)
{
    std::vector<std::string_view> pedacos;
    std::size_t inicio = 0;
    for (;;) {
        const auto fim = texto.find(separador, inicio);
        pedacos.push_back(texto.substr(inicio, fim - inicio));
        if (fim == std::string_view::npos)
            return pedacos;
        inicio = fim + 1;
    }
}

class Campos final {
public:
    // false when the name was already there: two values, no way to choose.
    bool acrescentar(Campo c)
    {
        if (c.nome.empty() && c.valor.empty())
            return true;
        for (const Campo& outro : campos_)
            if (outro.nome == c.nome)
                return false;
        campos_.push_back(c);
        return true;
    }

    std::optional<std::string> valor(std::string_view nome) const
    {
        for (const Campo& c : campos_)
            if (c.nome == nome)
                return decodificarPercentual(c.valor);
        return std::nullopt;
    }

private:
    std::vector<Campo> campos_;
};

OuErro<int> lerTolerancia(const Campos& campos, std::string_view nome)
{
    const auto v = campos.valor(nome);
    if (!v)
        return Erro{"falta o campo " + std::string(nome)};
    if (v->size() != 1 || (*v)[0] < '0' || (*v)[0] > '5')
        return Erro{std::string(nome) + " deve ser um dígito de 0 a 5"};
    return (*v)[0] - '0';
}

OuErro<Pedido> lerBoloes(const Campos& campos)
{
    const auto tp = lerTolerancia(campos, "tp");
    if (const Erro* e = std::get_if<Erro>(&tp))
        return *e;
    const auto ap = lerTolerancia(campos, "ap");
    if (const Erro* e = std::get_if<Erro>(&ap))
        return *e;
    const auto mat = campos.valor("mat");
    if (!mat)
        return Erro{"falta o campo mat"};
    auto palpite = lerPalpite(*mat);
    if (const Erro* e = std::get_if<Erro>(&palpite))
        return *e;
    return PedidoBoloes{std::get<Palpite>(palpite), std::get<int>(tp), std::get<int>(ap)};
}

OuErro<Pedido> lerLoterica(std::string_view bruto)
{
    const std::string texto = decodificarPercentual(bruto);
    if (!utf8Valido(texto))
        return Erro{"texto de pesquisa não é UTF-8"};
    const std::string_view aparado = aparar(texto, " ");
    if (aparado.empty())
        return Erro{"texto de pesquisa vazio"};
    if (aparado.size() > maximoTextoPesquisa)
        return Erro{"texto de pesquisa longo demais"};
    return PedidoLoterica{std::string(aparado)};
}

OuErro<Pedido> lerDetalhes(std::string_view bruto)
{
    const std::string linha = decodificarPercentual(bruto);
    if (!utf8Valido(linha))
        return Erro{"linha não é UTF-8"};
    const auto ponto = linha.rfind(';');
    if (ponto == std::string::npos)
        return Erro{"linha sem código de lotérica"};
    const std::string_view codigo = aparar(std::string_view(linha).substr(ponto + 1), " ");
    if (codigo.empty())
        return Erro{"linha sem código de lotérica"};
    return PedidoDetalhes{std::string(codigo)};
}

}  // namespace

OuErro<Pedido> lerPedido(std::string_view alvo)
{
    const std::vector<std::string_view> pedacos = cortar(alvo, '&');
    const std::string_view cabeca = pedacos.front();
    Campos campos;
    for (std::size_t i = 1; i < pedacos.size(); ++i)
        if (!campos.acrescentar(cortarCampo(pedacos[i])))
            return Erro{"campo repetido"};

    if (cabeca.starts_with(prefixoLoterica))
        return lerLoterica(cabeca.substr(prefixoLoterica.size()));

    const auto interrogacao = cabeca.find('?');
    const std::string_view caminho = cabeca.substr(0, interrogacao);
    const Campo primeiro = interrogacao == std::string_view::npos ? Campo{}
                                                                  : cortarCampo(cabeca.substr(interrogacao + 1));
    // "PesquisarJogos=h1=" and "rankings=user=5": the value is itself a field.
    const auto aninhado = [&] { return campos.acrescentar(cortarCampo(primeiro.valor)); };

    if (caminho == "/menupc")
        return PedidoConcurso{};
    if (caminho == "/loteca.php" && primeiro.nome == "PesquisarJogos") {
        if (!aninhado())
            return Erro{"campo repetido"};
        return lerBoloes(campos);
    }
    if (caminho == "/loteca.php" && primeiro.nome == "PegarLoterica")
        return lerDetalhes(primeiro.valor);
    if (caminho == "/controle.php" && (primeiro.nome == "rankings" || primeiro.nome == "rankings2")) {
        if (!aninhado())
            return Erro{"campo repetido"};
        return PedidoRanking{primeiro.nome == "rankings" ? Criterio::secos : Criterio::pontos};
    }
    return Erro{"caminho desconhecido"};
}

}  // namespace servidor
