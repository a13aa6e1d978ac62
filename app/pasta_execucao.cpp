#include "app/pasta_execucao.h"

#include "app/instancia_unica.h"

#include <QFile>

#include <cstdlib>

void prepararPastaDeExecucao()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const InstanciaPorTrava::Pasta pasta = InstanciaPorTrava::pastaTemporaria();
    // A folder that fails the checks is left alone: the lock then says why the program does not start.
    if (InstanciaPorTrava::usavel(pasta))
        ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(pasta.caminho).constData(), 1);
}
