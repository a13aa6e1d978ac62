/*
 * Converts between Tema's named colours and the record's indexed array, and replaces an all-zero
 * theme with the default one.
 */
#include "theme/tema.h"

CoresRegistro coresDoTema(const Tema& tema)
{
    CoresRegistro cores{};
    cores[indiceCor::secos] = tema.corSecos;
    cores[indiceCor::peloMenos] = tema.corPeloMenos;
    cores[indiceCor::contra] = tema.corContra;
    cores[indiceCor::textos] = tema.corTextos;
    cores[indiceCor::fundo] = tema.corFundo;
    return cores;
}

void coresParaTema(const CoresRegistro& cores, Tema& tema)
{
    tema.corSecos = cores[indiceCor::secos];
    tema.corPeloMenos = cores[indiceCor::peloMenos];
    tema.corContra = cores[indiceCor::contra];
    tema.corTextos = cores[indiceCor::textos];
    tema.corFundo = cores[indiceCor::fundo];
}

void registroParaTema(const RegistroCores& registro, Tema& tema)
{
    coresParaTema(registro.cores, tema);
    tema.textoAutomatico = registro.textoAutomatico;
}

bool aplicarPadraoSeVazio(Tema& tema, RegistroCores& registro)
{
    // Five blacks picked on purpose are indistinguishable from an empty file, so they also give
    // way to the defaults.
    if (coresDoTema(tema) != CoresRegistro{})
        return false;
    // Assigning the whole struct also clears the theme's textoAutomatico.
    tema = coresPadrao;
    registro.cores = coresDoTema(coresPadrao);
    return true;
}
