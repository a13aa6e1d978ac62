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
    std::optional<std::string> banco;                           // none: the demo data, made in memory
    bool demoSeFaltar = false;                                  // a missing store is first made with the demo data
    std::optional<OpcoesPublicacao> publicacao = std::nullopt;  // the shops' publishing listener, off without it
};

struct ComandoGerarDemo final {
    std::string banco;
};

struct ComandoImportar final {
    std::string banco;
    std::string arquivo;
    bool substituir = false;  // each shop of the file gets the file's lines as its whole list
};

// The operator's season, one command each.
struct ComandoAbrirConcurso final {
    std::string banco;
    int numero = 0;
    std::string arquivo;
};

struct ComandoPercentuais final {
    std::string banco;
    std::string arquivo;
};

struct ComandoResultado final {
    std::string banco;
    int numero = 0;
    std::string resultados;
};

struct ComandoImportarLotericas final {
    std::string banco;
    std::string arquivo;
};

struct ComandoRemoverLoterica final {
    std::string banco;
    std::string codigo;
    bool comBoloes = false;
};

struct ComandoRetirarBoloes final {
    std::string banco;
    std::string loterica;
    std::optional<std::string> codigoBolao;  // none: all of the shop's pools
};

struct ComandoCopiar final {
    std::string banco;
    std::string destino;
};

struct ComandoAjuda final {
    std::string comando;  // "concurso abrir", say; empty for the whole program
};
struct ComandoVersao final {};

using Comando = std::variant<ComandoServir, ComandoGerarDemo, ComandoImportar, ComandoAjuda, ComandoVersao,
                             ComandoAbrirConcurso, ComandoPercentuais, ComandoResultado, ComandoImportarLotericas,
                             ComandoRemoverLoterica, ComandoRetirarBoloes, ComandoCopiar, ComandoChaves>;

// The arguments after the program's name.
OuErro<Comando> lerLinhaDeComando(std::span<const std::string> argumentos);

// The whole program's, or one command's ("importar", "concurso abrir"):
// the program's when there is no such command.
std::string textoDeAjuda(const std::string& comando = {});
// "quinvara-servidor 2.3" and a line break.
std::string textoDeVersao();

}  // namespace servidor
