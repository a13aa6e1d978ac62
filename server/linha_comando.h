#pragma once

#include "server/base/erro.h"
#include "server/comando_chaves.h"
#include "server/opcoes_publicacao.h"

#include <optional>
#include <span>
#include <string>
#include <variant>

namespace servidor {

struct ComandoServir final {
    std::string endereco = "127.0.0.1";
    int porta = 455;
    std::optional<std::string> banco;  // none: the demo data, made in memory
    bool demoSeFaltar = false;         // a missing store is first made with the demo data
    std::optional<OpcoesPublicacao> publicacao = std::nullopt;  // the shops' publishing listener, off without it
};

struct ComandoGerarDemo final {
    std::string banco;
};

struct ComandoImportar final {
    std::string banco;
    std::string arquivo;
};

struct ComandoAjuda final {};
struct ComandoVersao final {};

using Comando =
    std::variant<ComandoServir, ComandoGerarDemo, ComandoImportar, ComandoChaves, ComandoAjuda, ComandoVersao>;

// The arguments after the program's name.
OuErro<Comando> lerLinhaDeComando(std::span<const std::string> argumentos);

std::string textoDeAjuda();
// "quinvara-servidor 2.3" and a line break.
std::string textoDeVersao();

}  // namespace servidor
