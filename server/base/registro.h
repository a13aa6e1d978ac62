#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace servidor {

// Outside text made fit for a log line: C0 controls, DEL, the C1 controls
// (U+0080 to U+009F) and bytes that are not UTF-8 become \xHH, one per byte,
// and a backslash becomes \\, so that nothing written can pass for an
// escape; the rest of valid UTF-8 stays as it is.
std::string escaparParaRegistro(std::string_view texto);

// A log that never holds up its callers: lines wait in a bounded queue and a
// thread of its own writes them to a file descriptor. When the reader of
// that descriptor is slower than the lines come, the lines that do not fit
// are dropped and counted, and a line written in their place, once writing
// goes through again, says how many.
class Registro final {
public:
    static constexpr std::size_t capacidadePadrao = std::size_t{256} * 1024;  // bytes waiting

    explicit Registro(int fd, std::size_t capacidade = capacidadePadrao);
    ~Registro();  // encerrar() with a second to spare, unless it was called already
    Registro(const Registro&) = delete;
    Registro& operator=(const Registro&) = delete;

    // Never waits. The line is given without its end of line.
    void escrever(std::string linha);

    // Every line dropped so far.
    std::uint64_t descartadas() const;

    // Takes no more lines and writes what is queued, for at most `prazo`;
    // true when all of it went out. A writer still blocked after that is left
    // behind, never waited for; asking again waits for it once more.
    bool encerrar(std::chrono::milliseconds prazo);

private:
    struct Estado;
    std::shared_ptr<Estado> estado_;
};

}  // namespace servidor
