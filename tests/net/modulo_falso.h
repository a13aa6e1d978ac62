#pragma once

#include <thread>

// What the loader asked of modulo_falso, which stands in for the transport
// module: its libcurl set-up says what the test chose, its transport answers
// `respostaModuloFalso` to every request.
struct ChamadasModuloFalso {
    int iniciacoes = 0;                 // calls of the set-up entry
    bool soSeSeguroNaPrimeira = false;  // what the first call asked
    std::thread::id threadDaIniciacao;  // where the set-up ran (answered other than `adiada`)
    int transportes = 0;
    std::thread::id threadDoTransporte;
};

// configurar(seguro, falhar): whether the set-up is thread-safe, whether it
// fails; clears the record. chamadas(): the record.
using ConfigurarModuloFalso = void (*)(bool seguro, bool falhar);
using ChamadasDoModuloFalso = const ChamadasModuloFalso* (*)();
inline constexpr char nomeConfigurarModuloFalso[] = "quinvaraModuloFalsoConfigurar";
inline constexpr char nomeChamadasModuloFalso[] = "quinvaraModuloFalsoChamadas";
inline constexpr char respostaModuloFalso[] = "falso\r\n";
inline constexpr char erroModuloFalso[] = "set-up failure planted by the test";
