#pragma once

// The shops' publishing keys: made from the kernel's generator, shown once,
// kept in the store only as a hash, checked in constant time.

#include "server/acervo/banco.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace servidor {

// 256 bits: far past any guessing, so a fast hash is enough to keep them.
inline constexpr std::size_t bytesDaChave = 32;
// The key as a shop types it: base64url without padding.
inline constexpr std::size_t caracteresDaChave = 43;

// A new key from getrandom().
std::string novaChave();
// What the store keeps of a key: its BLAKE2b-256, in 64 hex digits.
std::string hashDaChave(std::string_view chave);

struct ChaveGuardada final {
    std::string loterica;
    std::int64_t criada = 0;  // seconds since 1970, UTC
};

// Each of these brings an older store to the current schema first, and
// throws ErroBanco naming the shop when it cannot do what it says.
// A key for a shop that has none; returns it, the only time it is seen.
std::string criarChave(Banco& banco, const std::string& loterica);
// A new key in place of the shop's current one, which stops opening it at once.
std::string trocarChave(Banco& banco, const std::string& loterica);
void revogarChave(Banco& banco, const std::string& loterica);
// By shop code.
std::vector<ChaveGuardada> listarChaves(Banco& banco);

// Whether `chave` opens `loterica`: false as well for a shop without a key,
// a shop that does not exist or is removed, and a store that keeps no keys,
// in the same time.
bool conferirChave(Banco& banco, const std::string& loterica, std::string_view chave);

}  // namespace servidor
