#include "app/programa.h"

int main(int argc, char** argv)
{
    return executar(argc, argv);
}
