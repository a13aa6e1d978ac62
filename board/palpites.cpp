#include "board/palpites.h"

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Contra first, then PeloMenos, then Seco: with equal theme colours the earlier kind wins.
char16_t letraDoTipo(Cor cor, const CoresMarcas& cores)
{
    if (cor == cores.contra)
        return u'R';
    if (cor == cores.peloMenos)
        return u'A';
    if (cor == cores.secos)
        return u',';
    return 0;
}

}  // namespace

QString codificarPalpites(const Tabuleiro& tabuleiro, const CoresMarcas& cores)
{
    static constexpr std::array<std::pair<Coluna, char16_t>, 3> colunas{{
        {Coluna::Um, u'1'}, {Coluna::X, u'X'}, {Coluna::Dois, u'2'}}};

    QString texto;
    texto.reserve(linhasTabuleiro * 10);
    for (int linha = 0; linha < linhasTabuleiro; ++linha) {
        for (const auto& [coluna, letraColuna] : colunas) {
            if (const char16_t tipo = letraDoTipo(tabuleiro.cor(linha, coluna), cores)) {
                texto += QChar(letraColuna);
                texto += QChar(tipo);
            }
        }
        texto += u"CRLF"_s;
    }
    return texto;
}
