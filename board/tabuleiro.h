#pragma once

#include "common/cor.h"

#include <array>
#include <functional>

enum class Marca { Nenhuma, Seco, PeloMenos, Contra };
enum class Coluna { Um = 0, X = 1, Dois = 2 };
enum class Botao { Esquerdo = 1, Direito = 2, Meio = 4 };

inline constexpr int linhasTabuleiro = 14;

// The three mark colours of the active theme, read at the moment a rule runs.
struct CoresMarcas {
    Cor secos;
    Cor peloMenos;
    Cor contra;
};

// The 42 column boxes. A mark is nothing but the box's colour.
class Tabuleiro {
public:
    Tabuleiro();
    Cor cor(int linha, Coluna coluna) const;
    void pintar(int linha, Coluna coluna, Cor cor);
    // Called after every paint, so the box on screen repaints at once.
    std::function<void(int linha, Coluna coluna)> aoPintar;

private:
    std::array<std::array<Cor, 3>, linhasTabuleiro> cores_;
};
