#pragma once

// How the pools of CSV lines are written into the current contest, for
// the import and for a shop's whole list alike: each line's pool added, or
// found by its shop and code.

#include "server/acervo/banco.h"
#include "server/acervo/codigos_em_memoria.h"
#include "server/acervo/ler_csv.h"

#include <cstdint>
#include <istream>
#include <optional>

namespace servidor {

// What is left to read of a stream, when it can say.
std::optional<std::int64_t> bytesAdiante(std::istream& entrada);

// Inside the caller's write transaction, which undoes all of it on failure.
// A file of about as many pools as the store holds, or more, is written
// without the store's index on the codes (bolao_por_codigo): sorting every
// entry once at the end costs less than putting each pool in its place,
// and that grows with the index. Its work is done meanwhile in memory.
class EscritaDeBoloes final {
public:
    // `bytes`: what is left of the file, when known.
    EscritaDeBoloes(Banco& banco, int concurso, std::optional<std::int64_t> bytes);
    ~EscritaDeBoloes();
    EscritaDeBoloes(const EscritaDeBoloes&) = delete;
    EscritaDeBoloes& operator=(const EscritaDeBoloes&) = delete;

    // Whether the file is large enough to do without the index. Before the
    // first write, the caller reads what it needs of the index, then calls
    // deixarOIndice(): dropped before anything else is written, it takes no
    // journal of its own beside the store's.
    bool convemSemIndice() const { return convem_; }
    void deixarOIndice();
    bool semIndice() const { return semIndice_.has_value(); }

    // The id of the first pool added: the store's last plus one; and the store's first.
    std::int64_t primeiroNovo() const { return primeiroNovo_; }
    std::int64_t menorId() const { return primeiroNovo_ - boloesAntes_; }

    struct Gravado final {
        std::int64_t id = 0;
        bool novo = false;   // added; otherwise the contest had a pool of the line's shop and code
        bool igual = false;  // that pool says what the line says
    };
    // Adds the line's pool, unless the contest has one of its shop and code:
    // one look-up for a new pool, not two. The line outlives the call: its
    // texts are not copied.
    Gravado gravar(const LinhaCsv& l);
    void substituir(std::int64_t id, const LinhaCsv& l);

    // For a batch of `linhas` more: SQLite's page cache grows with the index.
    void antesDoLote(std::size_t linhas);
    // The index back, with every pool written; nothing when it stayed.
    void terminar();

private:
    struct SemIndice final {
        CodigosEmMemoria codigos;
        Instrucao inserir;
        Instrucao ler;
    };
    Gravado gravarSemIndice(const LinhaCsv& l);
    void ligarChave(Instrucao& st, const LinhaCsv& l) const;

    Banco& banco_;
    int concurso_;
    std::int64_t primeiroNovo_;
    std::int64_t boloesAntes_;  // about as many as the store holds: the span of its ids
    std::int64_t novos_ = 0;
    bool convem_ = false;
    Instrucao procurar_;
    Instrucao inserir_;
    Instrucao substituir_;
    std::optional<SemIndice> semIndice_;
    std::int64_t cacheKib_;
};

}  // namespace servidor
