#pragma once

#include "server/busca/acervo.h"
#include "server/base/aleatorio.h"
#include "server/acervo/banco.h"

#include <array>
#include <cstdint>
#include <string>

namespace servidor {

struct TamanhoDemo final {
    int lotericas = 300;
    int boloes = 20000;
    int concursosPassados = 10;
    int boloesPorConcursoPassado = 1500;
};

inline constexpr std::uint64_t sementeDemo = 455'2023;
inline constexpr int numeroConcursoDemo = 1150;

// Fills an empty database (schema included) with the same data on every run.
void gerarDemo(Banco& banco, const TamanhoDemo& tamanho = {}, std::uint64_t semente = sementeDemo);

// Writes the demo data to a new file at `caminho`, replacing what was there.
void gerarDemoEmArquivo(const std::string& caminho, const TamanhoDemo& tamanho = {});

// The models behind the demo, shared with the benchmark.
std::array<Jogo, jogosPorConcurso> sortearJogos(Aleatorio& sorte);
Mascara sortearColunas(Aleatorio& sorte, const std::array<Jogo, jogosPorConcurso>& jogos);

}  // namespace servidor
