#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {

// A broken invariant: name it and abort, so libFuzzer keeps the input.
inline void exigir(bool ok, const char* invariante)
{
    if (ok)
        return;
    std::fprintf(stderr, "invariant broken: %s\n", invariante);
    std::abort();
}

}  // namespace fuzz
