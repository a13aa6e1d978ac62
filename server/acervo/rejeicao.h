#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace servidor {

// Why a line of a file was refused.
struct Rejeicao final {
    std::int64_t linha = 0;  // counted from 1, the header included; 0 for the file as a whole
    std::string motivo;
};

// What a command did: one line saying what changed, or, when the file had
// anything wrong, every reason by line and nothing written.
struct Mudanca final {
    std::string resumo;
    std::vector<Rejeicao> rejeitadas;
};

// A command refused for what it asked, not for the store or a file's line:
// a shop that does not exist, a contest number not above the last. Nothing
// was written.
class Recusa final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace servidor
