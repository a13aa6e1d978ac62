#include "common/avancos.h"

#include "common/texto.h"

#include <algorithm>

namespace {

bool desenhadoUmAUm(QChar c)
{
    switch (c.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        break;
    }
    switch (c.script()) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
        return true;
    default:
        return false;
    }
}

// No branch and no write, four units a turn: the loop stays tight over a
// million lines, or over one line of a hundred million characters.
quint64 somarTabela(QStringView texto, const quint16* avancos, quint16& marcas)
{
    const char16_t* p = texto.utf16();
    const char16_t* const fim = p + texto.size();
    quint64 s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    quint16 m0 = 0, m1 = 0, m2 = 0, m3 = 0;
    for (; fim - p >= 4; p += 4) {
        const quint16 a0 = avancos[p[0]], a1 = avancos[p[1]], a2 = avancos[p[2]], a3 = avancos[p[3]];
        s0 += a0;
        s1 += a1;
        s2 += a2;
        s3 += a3;
        m0 |= a0;
        m1 |= a1;
        m2 |= a2;
        m3 |= a3;
    }
    for (; p != fim; ++p) {
        s0 += avancos[*p];
        m0 |= avancos[*p];
    }
    marcas = quint16(m0 | m1 | m2 | m3);
    return s0 + s1 + s2 + s3;
}

}  // namespace

TabelaAvancos::TabelaAvancos(const QFontMetricsF& medidas) : medidas_(medidas), avancos_(0x10000, desconhecido) {}

quint16 TabelaAvancos::avancoDe(char16_t unidade) const
{
    const char16_t exibida = unidadeExibida(unidade);
    if (exibida == 0)
        return 0;  // never drawn
    const QChar c(exibida);
    const qreal avanco = c.isSurrogate() ? 0 : medidas_.horizontalAdvance(c);
    const auto valor = quint16(std::clamp<qint64>(qRound64(avanco * 64), 0, avancoMaximo));
    return desenhadoUmAUm(c) ? valor : quint16(valor | formado);
}

quint64 TabelaAvancos::somar(QStringView texto, quint16& marcas)
{
    quint64 soma = somarTabela(texto, avancos_.data(), marcas);
    if (marcas & desconhecido) [[unlikely]] {
        for (const QChar c : texto)
            if (avancos_[c.unicode()] == desconhecido)
                avancos_[c.unicode()] = avancoDe(c.unicode());
        soma = somarTabela(texto, avancos_.data(), marcas);
    }
    return soma;
}

quint64 TabelaAvancos::estimar(QStringView texto) const
{
    quint64 estimativa = 0;
    for (const QChar c : texto)
        estimativa += avancos_[c.unicode()] & avancoMaximo;
    return estimativa;
}
