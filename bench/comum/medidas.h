#pragma once

// Shared by the benchmarks that time whole rounds themselves.

#include <algorithm>
#include <string>
#include <vector>

namespace bench {

inline double mediana(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A contest answer of 14 well-formed blocks, as a server on loopback sends it.
inline std::string concurso()
{
    std::string texto;
    for (int k = 1; k <= 14; ++k) {
        const std::string n = std::to_string(k);
        texto += "Time " + n + " A\r\n4" + n + "\r\n3" + n + "\r\nTime " + n + " B\r\n2" + n + "\r\n\r\n";
    }
    return texto;
}

}  // namespace bench
