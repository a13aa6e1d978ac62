#include "server/http/fila.h"

namespace servidor {

void Fila::porNoFim(Elo& e, Instante desde)
{
    tirar(e);
    e.fila = this;
    e.desde = desde;
    e.ant = ultimo_;
    e.prox = nullptr;
    if (ultimo_)
        ultimo_->prox = &e;
    else
        primeiro_ = &e;
    ultimo_ = &e;
    ++tamanho_;
}

void Fila::tirar(Elo& e)
{
    Fila* f = e.fila;
    if (!f)
        return;
    if (e.ant)
        e.ant->prox = e.prox;
    else
        f->primeiro_ = e.prox;
    if (e.prox)
        e.prox->ant = e.ant;
    else
        f->ultimo_ = e.ant;
    --f->tamanho_;
    e.ant = e.prox = nullptr;
    e.fila = nullptr;
}

}  // namespace servidor
