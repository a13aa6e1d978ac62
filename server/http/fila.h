#pragma once

// A list of connections threaded through the connections themselves, each
// put at its end: a connection goes in and out in O(1), and since every
// list holds one kind of wait, its first is always the one whose wait began
// first.

#include "server/http/relogio.h"

#include <cstddef>

namespace servidor {

struct Conexao;
class Fila;

// A connection's place in one list.
struct Elo final {
    Conexao* dono = nullptr;
    Elo* ant = nullptr;
    Elo* prox = nullptr;
    Fila* fila = nullptr;  // the list it is in, if any
    Instante desde{};      // when it went in
};

class Fila final {
public:
    Fila() = default;
    Fila(const Fila&) = delete;
    Fila& operator=(const Fila&) = delete;

    // Out of whatever list it was in, and in at the end of this one.
    void porNoFim(Elo& e, Instante desde);
    static void tirar(Elo& e);  // out of its list, if any

    Conexao* primeira() const { return primeiro_ ? primeiro_->dono : nullptr; }
    Instante desdeDaPrimeira() const { return primeiro_->desde; }
    bool vazia() const { return primeiro_ == nullptr; }
    std::size_t tamanho() const { return tamanho_; }

private:
    Elo* primeiro_ = nullptr;
    Elo* ultimo_ = nullptr;
    std::size_t tamanho_ = 0;
};

}  // namespace servidor
