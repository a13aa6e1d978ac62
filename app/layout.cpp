#include "app/layout.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double larguraReferencia = 17595;
constexpr double alturaReferencia = 11850;

// The factors are stored as their quotient printed to 15 significant digits,
// so the layout matches the reference values to the last digit.
double quinzeDigitos(double valor)
{
    char texto[40];
    std::snprintf(texto, sizeof texto, "%.15g", valor);
    return std::strtod(texto, nullptr);
}

}  // namespace

constexpr std::array<LinhaFator, quantidadeControles> tabelaFatores{{
    {Controle::Check2, false, 496, 504, 417, 17},     {Controle::Check1, false, 8, 504, 153, 17},
    {Controle::Frame2, false, 856, 56, 305, 145},     {Controle::Combo1, true, 480, 240, 3975, 315},
    {Controle::Combo2, true, 480, 720, 3975, 315},    {Controle::Command1, true, 3480, 1200, 975, 855},
    {Controle::Label5, true, 120, 240, 375, 375},     {Controle::Frame1, false, 856, 216, 305, 65},
    {Controle::Command2, true, 2880, 600, 1455, 255}, {Controle::Text2, true, 360, 600, 1575, 285},
    {Controle::Label9, true, 360, 240, 1575, 255},    {Controle::Picture3, false, 744, 24, 17, 17},
    {Controle::Picture2, false, 360, 24, 17, 17},     {Controle::Picture1, false, 40, 24, 17, 17},
    {Controle::List1, false, 8, 528, 913, 220},       {Controle::Label11, false, 856, 288, 305, 81},
    {Controle::Label10, false, 928, 568, 225, 33},    {Controle::Label7, false, 736, 752, 185, 17},
    {Controle::Label6, false, 392, 24, 49, 25},       {Controle::Label4, false, 952, 536, 205, 13},
    {Controle::Label3, false, 8, 24, 25, 11},         {Controle::Label2, false, 456, 24, 273, 27},
    {Controle::Label1, false, 72, 24, 273, 27},
}};

namespace {

// A row left out of the table would leave its control at 0, 0, 0, 0 without
// a word (the array fills the rest with Check2's index).
constexpr bool cadaControleTemUmaLinha()
{
    std::array<int, quantidadeControles> linhas{};
    for (const LinhaFator& f : tabelaFatores)
        ++linhas[static_cast<std::size_t>(indice(f.controle))];
    for (const int n : linhas)
        if (n != 1)
            return false;
    return true;
}
static_assert(cadaControleTemUmaLinha(), "the factor table needs exactly one row for every control");

}  // namespace

double fatorLargura(int n)
{
    return quinzeDigitos(n / larguraReferencia);
}

double fatorAltura(int n)
{
    return quinzeDigitos(n / alturaReferencia);
}

Retangulos aplicarFatores(double W, double H)
{
    Retangulos r{};
    for (const LinhaFator& f : tabelaFatores)
        r[indice(f.controle)] = {W * fatorLargura(f.nL), H * fatorAltura(f.nT), W * fatorLargura(f.nW),
                                 H * fatorAltura(f.nH)};
    return r;
}

void posicionarAreaInferior(Retangulos& r, double topoUltimaLinha, double alturaUltimaLinha, const Medidas& m)
{
    Ret& lista = r[indice(Controle::List1)];
    Ret& check1 = r[indice(Controle::Check1)];
    Ret& check2 = r[indice(Controle::Check2)];
    Ret& label7 = r[indice(Controle::Label7)];
    Ret& label4 = r[indice(Controle::Label4)];
    Ret& label10 = r[indice(Controle::Label10)];

    lista.y = topoUltimaLinha + alturaUltimaLinha + m.H * 0.002;
    check1.y = lista.y - check1.h;
    check2.y = check1.y;
    // A negative height cannot be set: the control keeps the one it had.
    if (const double altura = m.SH * 0.9 - lista.y; altura >= 0)
        lista.h = altura;
    label7.x = lista.x;
    label7.y = lista.y + lista.h;
    label4.y = lista.y;
    label10.y = m.H * 0.8 / m.T;
    if (const double altura = label10.y - label4.y; altura >= 0)
        label4.h = altura;
}

std::optional<Geometria> calcularLayout(const Medidas& m)
{
    if (m.SW <= 0 || m.SH <= 0)
        return std::nullopt;
    Geometria g;
    g.controles = aplicarFatores(m.W, m.H);
    g.controles[indice(Controle::Label7)].w = m.larguraTelaTwips;
    g.alturaLinha = g.controles[indice(Controle::Label1)].h;
    for (int i = 0; i < linhasLayout; ++i)
        g.topoLinha[i] = i * g.alturaLinha;
    for (Controle c : {Controle::Label1, Controle::Label2, Controle::Label3, Controle::Label6, Controle::Picture1,
                       Controle::Picture2, Controle::Picture3})
        g.controles[indice(c)].y = 0;
    g.controles[indice(Controle::Combo2)].x = g.controles[indice(Controle::Combo1)].x;
    posicionarAreaInferior(g.controles, g.topoLinha[linhasLayout - 1], g.alturaLinha, m);
    return g;
}
