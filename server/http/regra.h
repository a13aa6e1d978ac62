#pragma once

// What one listener takes. The players' port takes the six GETs and no
// content at all; a listener for the shops' files takes their uploads.

#include <cstddef>
#include <string>
#include <vector>

namespace servidor {

struct RegraDoOuvinte final {
    // Any other method HTTP defines gets 405 with these in Allow; one it
    // does not define, 501.
    std::vector<std::string> metodos{"GET", "HEAD"};
    // 0: a request that carries content is refused. Otherwise the largest
    // body, said by Content-Length and refused before it is read; chunks
    // are refused everywhere.
    std::size_t corpoMaximo = 0;
};

// What the shops' publishing listener takes: their files, by Content-Length.
inline RegraDoOuvinte regraDaPublicacao()
{
    return RegraDoOuvinte{{"GET", "HEAD", "PUT", "DELETE"}, std::size_t(16) << 20};
}

}  // namespace servidor
