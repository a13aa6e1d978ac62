#include "server/acervo/escrita_bolao.h"

#include <array>

namespace servidor {

namespace {

// The text of each set of columns, as the store keeps it, by its bits: bound
// without a copy.
const std::array<std::string, 8>& textosDasColunas()
{
    static const std::array<std::string, 8> textos = [] {
        std::array<std::string, 8> t;
        for (Colunas c = 0; c < t.size(); ++c)
            t[c] = textoColunas(c);
        return t;
    }();
    return textos;
}

}  // namespace

void ligarValoresDoBolao(Instrucao& st, const LinhaCsv& l)
{
    st.ligar(4, l.precoCota).ligar(5, l.cotas).ligar(6, l.disponiveis);
    for (int j = 0; j < jogosPorConcurso; ++j)
        st.ligarConstante(7 + j, textosDasColunas()[colunasDoJogo(l.jogos, j)]);
    st.ligar(21, std::int64_t(comTriplos(l.jogos)));
}

}  // namespace servidor
