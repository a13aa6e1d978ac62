#include "theme/tema.h"

void registroParaTema(const RegistroCores& registro, Tema& tema)
{
    tema.corSecos = registro.cores[0];
    tema.corPeloMenos = registro.cores[1];
    tema.corContra = registro.cores[2];
    tema.corTextos = registro.cores[3];
    tema.corFundo = registro.cores[4];
    tema.textoAutomatico = registro.textoAutomatico;
}

bool aplicarPadraoSeVazio(Tema& tema, RegistroCores& registro)
{
    if (tema.corSecos != 0 || tema.corPeloMenos != 0 || tema.corContra != 0 || tema.corTextos != 0
        || tema.corFundo != 0)
        return false;
    tema = coresPadrao;
    registro.cores = {coresPadrao.corSecos, coresPadrao.corPeloMenos, coresPadrao.corContra,
                      coresPadrao.corTextos, coresPadrao.corFundo};
    return true;
}
