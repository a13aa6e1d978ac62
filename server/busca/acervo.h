#pragma once

#include "server/busca/fatias.h"
#include "server/busca/guardadas.h"
#include "server/busca/mascara.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace servidor {

struct Jogo final {
    std::string time1;
    std::string time2;
    // The public's share of each column, in tenths of a percent.
    int pct1 = 0;
    int pctX = 0;
    int pct2 = 0;
};

struct Loterica final {
    std::string codigo;
    std::string nome;
    std::string endereco;
    std::string cidade;
    std::string uf;
    std::string telefone;
};

struct Bolao final {
    std::int64_t id = 0;
    std::uint32_t loterica = 0;  // index into Acervo::lotericas
    std::int64_t precoCota = 0;  // centavos
    int cotas = 0;
    int cotasDisponiveis = 0;
};

// What a result line shows of each shop, written once when the set is
// made (busca/linha.h): the text before the pool's figures, "<name> -
// <city>/<UF> | ", and the one after them, ";<code>", for every shop one
// after another in one text.
struct TextosDasLotericas final {
    struct Lugar final {
        std::size_t inicio = 0;
        std::uint32_t antes = 0;  // its length; "depois" follows it
        std::uint32_t depois = 0;
    };
    std::vector<char> texto;     // with room after the last shop's, for the writer's fixed copies
    std::vector<Lugar> lugares;  // by shop index
};

// One shop's standing in a ranking.
struct Classificacao final {
    std::uint32_t loterica = 0;
    std::int64_t pontos = 0;
    int boloes = 0;
    std::int64_t investido = 0;  // centavos
};

// Everything the answers need, read once at start and never changed, so the
// handler threads share it without locks; only the answers kept for
// requests asked again change, under locks of their own.
struct Acervo final {
    int concurso = 0;
    std::array<Jogo, jogosPorConcurso> jogos{};
    std::vector<Loterica> lotericas;
    // The current contest's pools; mascaras[i], in comTriplos() form, belongs to boloes[i].
    std::vector<Bolao> boloes;
    std::vector<Mascara> mascaras;
    // Made by indexarBoloes(): the pools by price (indices into boloes), the
    // masks in that order, and each shop's pools in that order.
    std::vector<std::uint32_t> boloesPorPreco;
    Fatias fatias;
    std::vector<std::vector<std::uint32_t>> boloesDaLoterica;  // by shop index
    TextosDasLotericas textosDasLotericas;
    std::unordered_map<std::string, std::uint32_t> lotericaPorCodigo;
    std::vector<std::string> nomesDobrados;    // by shop index
    std::vector<std::string> cidadesDobradas;  // by shop index
    std::vector<Classificacao> rankingSecos;
    std::vector<Classificacao> rankingPontos;
    // Made with the set, and gone with it: a reload starts with none.
    Guardadas guardadas;
};

}  // namespace servidor
