#include "board/palpites.h"

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

char16_t letraDoTipo(Cor cor, const CoresMarcas& cores)
{
    switch (marcaLida(cor, cores)) {
    case Marca::Contra:
        return u'R';
    case Marca::PeloMenos:
        return u'A';
    case Marca::Seco:
        return u',';
    case Marca::Nenhuma:
        break;
    }
    return 0;
}

}  // namespace

// Contra first, then PeloMenos, then Seco: with equal theme colours the earlier kind wins.
Marca marcaLida(Cor cor, const CoresMarcas& cores)
{
    if (cor == cores.contra)
        return Marca::Contra;
    if (cor == cores.peloMenos)
        return Marca::PeloMenos;
    if (cor == cores.secos)
        return Marca::Seco;
    return Marca::Nenhuma;
}

QString codificarPalpites(const Tabuleiro& tabuleiro, const CoresMarcas& cores)
{
    static constexpr std::array<std::pair<Coluna, char16_t>, 3> colunas{
        {{Coluna::Um, u'1'}, {Coluna::X, u'X'}, {Coluna::Dois, u'2'}}};

    QString texto;
    texto.reserve(qsizetype(linhasTabuleiro) * 10);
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
