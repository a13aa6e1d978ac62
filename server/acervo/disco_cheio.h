#pragma once

// Which file a full disk refused: the store and its journal, or one of
// SQLite's temporary files (a sort bigger than memory, as the index's after
// a large import, or a statement's own journal), which SQLite puts in a
// folder of its own, often on another disk. SQLite says "database or disk is
// full" for both; a thin layer over its file layer, for the connections
// that write, counts the refusals of the temporary ones.

#include <cstdint>

namespace servidor {

// The name of that layer for sqlite3_open_v2(), made the first time: over
// the file layer that is SQLite's default then.
const char* camadaQueContaDiscoCheio();

// Writes to temporary files that a full disk refused so far, in the whole process.
std::uint64_t temporariosRecusados();

}  // namespace servidor
