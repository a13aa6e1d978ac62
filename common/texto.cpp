#include "common/texto.h"

#include <algorithm>

QString apararEspacos(const QString& texto)
{
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && texto.at(inicio) == u' ')
        ++inicio;
    while (fim > inicio && texto.at(fim - 1) == u' ')
        --fim;
    return texto.mid(inicio, fim - inicio);
}

QStringList cortarEmCrlf(const QString& texto)
{
    return texto.split(crlf, Qt::KeepEmptyParts);
}

bool ehControleDeDirecao(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F || u == 0x061C;
}

char16_t unidadeExibida(char16_t u)
{
    if (u < 0x20)
        return u == u'\t' ? u : char16_t(0x2400 + u);  // the control pictures, in the order of the controls
    if (u == 0x7F)
        return 0x2421;  // delete
    if (u >= 0x80 && u <= 0x9F)
        return 0xFFFD;  // the C1 controls have no pictures of their own
    if (u == 0x2028 || u == 0x2029)
        return 0x2424;  // newline
    return ehControleDeDirecao(QChar(u)) ? 0 : u;
}

QString textoExibido(QStringView texto)
{
    // Most text needs no change, and is then handed on without a second pass.
    qsizetype primeiro = 0;
    while (primeiro < texto.size() && unidadeExibida(texto[primeiro].unicode()) == texto[primeiro].unicode())
        ++primeiro;
    if (primeiro == texto.size())
        return texto.toString();
    QString exibido;
    exibido.reserve(texto.size());
    exibido.append(texto.first(primeiro));
    for (qsizetype i = primeiro; i < texto.size(); ++i)
        if (const char16_t u = unidadeExibida(texto[i].unicode()))
            exibido.append(QChar(u));
    return exibido;
}

LinhasTexto::LinhasTexto(const QStringList& linhas)
{
    qsizetype total = 0;
    for (const QString& linha : linhas)
        total += linha.size() + 2;
    texto_.reserve(total);
    limites_.reserve(std::size_t(linhas.size()) + 1);
    limites_.push_back(0);
    for (const QString& linha : linhas)
        acrescentar(linha);
}

LinhasTexto::LinhasTexto(QString texto, std::vector<qsizetype> limites)
    : texto_(std::move(texto)), limites_(std::move(limites))
{}

void LinhasTexto::acrescentar(QStringView linha)
{
    if (limites_.empty())
        limites_.push_back(0);
    // Whatever stands after the last line (an answer's last piece, or no CR LF at all) gives way.
    const qsizetype inicio = limites_.back();
    texto_.truncate(std::max<qsizetype>(inicio - 2, 0));
    if (inicio > 0)
        texto_.append(crlf);
    texto_.append(linha);
    texto_.append(crlf);
    limites_.push_back(texto_.size());
}

QStringList LinhasTexto::paraLista() const
{
    QStringList lista;
    lista.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        lista.append(linha(i).toString());
    return lista;
}
