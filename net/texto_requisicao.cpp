#include "net/texto_requisicao.h"

#include "common/texto.h"

using namespace Qt::StringLiterals;

namespace {

const QString separadorCabecalho = u": "_s;

Cabecalho cabecalhoDaLinha(const QString& linha)
{
    const QStringList pedacos = linha.split(separadorCabecalho);
    return {apararEspacos(pedacos.value(0)), apararEspacos(pedacos.value(1))};
}

}  // namespace

QList<Cabecalho> lerCabecalhos(const QString& texto)
{
    QList<Cabecalho> cabecalhos;
    if (!texto.contains(separadorCabecalho))
        return cabecalhos;
    if (!texto.contains(crlf)) {
        cabecalhos.append(cabecalhoDaLinha(texto));
        return cabecalhos;
    }
    for (const QString& linha : cortarEmCrlf(texto))
        if (linha.contains(separadorCabecalho))
            cabecalhos.append(cabecalhoDaLinha(linha));
    return cabecalhos;
}

QString trocarApostrofos(QString corpo)
{
    return corpo.replace(u'\'', u'"');
}

QByteArray urlParaFio(const QString& url)
{
    static constexpr char hexa[] = "0123456789ABCDEF";
    QByteArray fio;
    for (const char c : url.toUtf8()) {
        const auto b = static_cast<unsigned char>(c);
        if (b == ' ' || b < 0x20 || b >= 0x7F) {
            fio += '%';
            fio += hexa[b >> 4];
            fio += hexa[b & 0xF];
        } else {
            fio += c;
        }
    }
    return fio;
}
