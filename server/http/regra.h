#pragma once

// What one listener takes. The players' port takes the six GETs and no
// content at all; a listener for the shops' files takes their uploads.

#include <cstddef>
#include <string>
#include <vector>

namespace servidor {

struct RegraDoOuvinte final {
    std::vector<std::string> metodos{"GET", "HEAD"};
    // 0: a request that carries content is refused. Otherwise the largest
    // body, said by Content-Length and refused before it is read.
    std::size_t corpoMaximo = 0;
};

}  // namespace servidor
