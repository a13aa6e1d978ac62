#pragma once

#include <array>
#include <optional>

// The controls that follow the window's size, in the order the factor table applies them.
enum class Controle {
    Check2,
    Check1,
    Frame2,
    Combo1,
    Combo2,
    Command1,
    Label5,
    Frame1,
    Command2,
    Text2,
    Label9,
    Picture3,
    Picture2,
    Picture1,
    List1,
    Label11,
    Label10,
    Label7,
    Label6,
    Label4,
    Label3,
    Label2,
    Label1,
};
inline constexpr int quantidadeControles = 23;
static_assert(static_cast<int>(Controle::Label1) + 1 == quantidadeControles, "one count for the controls");
inline constexpr int linhasLayout = 14;

struct LinhaFator {
    Controle controle;
    bool naMoldura;  // placed in a frame, in twips; otherwise on the window, in pixels
    int nL, nT, nW, nH;
};
extern const std::array<LinhaFator, quantidadeControles> tabelaFatores;

// n / 17595 and n / 11850, written out to 15 significant digits.
double fatorLargura(int n);
double fatorAltura(int n);

struct Ret {
    double x = 0, y = 0, w = 0, h = 0;
};
using Retangulos = std::array<Ret, quantidadeControles>;

constexpr int indice(Controle c)
{
    return static_cast<int>(c);
}

// What the layout reads of the window and the screen.
struct Medidas {
    double W = 0;   // outer width, twips
    double H = 0;   // outer height, twips
    double SW = 0;  // client width, pixels
    double SH = 0;  // client height, pixels
    double T = 15;  // twips per pixel, vertical
    double larguraTelaTwips = 0;
};

// The factor table alone: each control at the window's outer size times its factors.
Retangulos aplicarFatores(double W, double H);

struct Geometria {
    Retangulos controles;  // row families: the values of row 0
    std::array<double, linhasLayout> topoLinha{};
    double alturaLinha = 0;
};

// The whole layout procedure; nothing when the window is minimised.
std::optional<Geometria> calcularLayout(const Medidas& m);

// The lower-area placement over the given rectangles (used alone at start-up).
void posicionarAreaInferior(Retangulos& r, double topoUltimaLinha, double alturaUltimaLinha, const Medidas& m);
