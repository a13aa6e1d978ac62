#include "server/opcoes_publicacao.h"

#include "server/publicacao/enderecos.h"

#include <charconv>

namespace servidor {

namespace {

OuErro<OpcoesPublicacao> ler(const std::string& enderecoEPorta, const std::optional<std::string>& via)
{
    const std::string uso = "--publicacao pede ENDERECO:PORTA, como 127.0.0.1:8455 ou [::1]:8455";
    const auto doisPontos = enderecoEPorta.rfind(':');
    if (doisPontos == std::string::npos || doisPontos == 0)
        return Erro{uso};
    std::string endereco = enderecoEPorta.substr(0, doisPontos);
    if (endereco.front() == '[') {
        if (endereco.size() < 3 || endereco.back() != ']')
            return Erro{uso};
        endereco = endereco.substr(1, endereco.size() - 2);
    } else if (endereco.find(':') != std::string::npos) {
        return Erro{uso};
    }
    const std::string texto = enderecoEPorta.substr(doisPontos + 1);
    int porta = -1;
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), porta);
    if (texto.empty() || erro != std::errc() || fim != texto.data() + texto.size() || porta < 0 || porta > 65535)
        return Erro{"porta inválida em --publicacao: " + texto};
    if (!ehNumerico(endereco))
        return Erro{"--publicacao pede um endereço numérico, não um nome: " + endereco};
    if (via && !ehNumerico(*via))
        return Erro{"--publicacao-via pede o endereço numérico do nginx: " + *via};
    if (!via && !ehLoopback(endereco))
        return Erro{"a publicação escuta só no loopback (127.0.0.1 ou ::1): fora dele, só atrás do nginx com "
                    "TLS, dando o endereço dele em --publicacao-via"};
    return OpcoesPublicacao{endereco, porta, via};
}

}  // namespace

OuErro<std::optional<OpcoesPublicacao>> lerOpcoesPublicacao(const std::optional<std::string>& enderecoEPorta,
                                                            const std::optional<std::string>& via, bool temBanco)
{
    if (!enderecoEPorta) {
        if (via)
            return Erro{"--publicacao-via pede --publicacao"};
        return std::optional<OpcoesPublicacao>();
    }
    // What is published is written to the store: there must be one.
    if (!temBanco)
        return Erro{"--publicacao pede --banco"};
    auto lidas = ler(*enderecoEPorta, via);
    if (const Erro* e = std::get_if<Erro>(&lidas))
        return *e;
    return std::optional<OpcoesPublicacao>(std::get<OpcoesPublicacao>(lidas));
}

}  // namespace servidor
