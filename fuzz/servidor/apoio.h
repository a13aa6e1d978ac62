#pragma once

#include "fuzz/exigir.h"
#include "server/busca/palpite.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

// A reason the player may be shown: one line, and no ";" that would make it a result line.
inline bool motivoDeUmaLinha(std::string_view motivo)
{
    return !motivo.empty() && motivo.find_first_of("\r\n;") == std::string_view::npos;
}

// The pick text of a pick, each row's codes in the order 1, X, 2.
inline std::string escrever(const servidor::Palpite& palpite)
{
    std::string t;
    for (const servidor::LinhaPalpite& l : palpite) {
        for (int c = 0; c < 3; ++c) {
            const unsigned bit = 1u << c;
            const char coluna = "1X2"[c];
            if (l.secos & bit)
                t += {coluna, ','};
            else if (l.peloMenos & bit)
                t += {coluna, 'A'};
            else if (l.contra & bit)
                t += {coluna, 'R'};
        }
        t += "CRLF";
    }
    return t;
}

inline bool iguais(const servidor::Palpite& a, const servidor::Palpite& b)
{
    for (std::size_t j = 0; j < a.size(); ++j)
        if (a[j].secos != b[j].secos || a[j].peloMenos != b[j].peloMenos || a[j].contra != b[j].contra)
            return false;
    return true;
}

// Each column of a row carries at most one mark, and no bit lies outside the three columns.
inline bool colunasUmaVez(const servidor::Palpite& p)
{
    for (const servidor::LinhaPalpite& l : p)
        if ((l.secos & l.peloMenos) || (l.secos & l.contra) || (l.peloMenos & l.contra)
            || ((l.secos | l.peloMenos | l.contra) & ~servidor::todasColunas))
            return false;
    return true;
}

}  // namespace fuzz
