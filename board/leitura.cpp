#include "board/leitura.h"

using namespace Qt::StringLiterals;

QString nomeDaMarca(Marca marca)
{
    switch (marca) {
    case Marca::Seco:
        return u"seco"_s;
    case Marca::PeloMenos:
        return u"pelo menos"_s;
    case Marca::Contra:
        return u"contra"_s;
    case Marca::Nenhuma:
        break;
    }
    return u"sem marca"_s;
}

QString nomeDoJogo(int linha)
{
    return u"jogo "_s + QString::number(linha + 1);
}

QString nomeDaCaixa(int linha, Coluna coluna, Marca marca, const QString& quem)
{
    static const QString colunas[] = {u"1"_s, u"X"_s, u"2"_s};
    QString nome = nomeDoJogo(linha) + u", coluna "_s + colunas[static_cast<int>(coluna)];
    if (!quem.isEmpty())
        nome += u", "_s + quem;
    return nome + u": "_s + nomeDaMarca(marca);
}
