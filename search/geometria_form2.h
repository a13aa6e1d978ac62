#pragma once

// Sizes of the secondary list window, all in twips.
struct GeometriaForm2 {
    double larguraJanela, alturaJanela;
    double listaEsquerda, listaTopo, listaLargura, listaAltura;
};

// The window at 75 % of the screen; the list at 4 % and 92 % of the window's
// outer size as read back (which the platform may have limited).
GeometriaForm2 tamanhoJanelaForm2(double larguraTela, double alturaTela);
GeometriaForm2 posicionarListaForm2(GeometriaForm2 g, double larguraLida, double alturaLida);
