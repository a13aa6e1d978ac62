#include "search/geometria_form2.h"

GeometriaForm2 tamanhoJanelaForm2(double larguraTela, double alturaTela)
{
    GeometriaForm2 g{};
    g.larguraJanela = larguraTela * 0.75;
    g.alturaJanela = alturaTela * 0.75;
    return posicionarListaForm2(g, g.larguraJanela, g.alturaJanela);
}

GeometriaForm2 posicionarListaForm2(GeometriaForm2 g, double larguraLida, double alturaLida)
{
    g.listaTopo = alturaLida * 0.04;
    g.listaEsquerda = larguraLida * 0.04;
    g.listaLargura = larguraLida * 0.92;
    g.listaAltura = alturaLida * 0.92;
    return g;
}
