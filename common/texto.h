#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

inline const QString crlf = QStringLiteral("\r\n");

// Removes the space characters (only U+0020) at both ends.
QString apararEspacos(const QString& texto);

// Cuts at every CR LF; n pairs give n + 1 pieces.
QStringList cortarEmCrlf(const QString& texto);

// The explicit direction controls: embeddings, overrides, isolates and the
// marks.
bool ehControleDeDirecao(QChar c);

// How a character from the server is drawn: a direction control not at all
// (0), so that no text reorders what it shows; a control character other
// than TAB, or a line or paragraph separator, as a picture of itself, so that
// no text breaks its row or hides what it holds. The text itself is kept as
// it came: only what is drawn changes, one unit for one.
char16_t unidadeExibida(char16_t unidade);
QString textoExibido(QStringView texto);

// Lines kept as spans of one text, not as a string each: a huge answer is
// held once. Line i runs from limite i up to two characters before limite
// i + 1, where its CR LF stands (or would stand, for a last line without one).
class LinhasTexto {
public:
    LinhasTexto() = default;
    // Every line copied into one text of its own.
    explicit LinhasTexto(const QStringList& linhas);
    // `limites` holds one entry more than there are lines, the first 0.
    LinhasTexto(QString texto, std::vector<qsizetype> limites);

    qsizetype size() const { return limites_.empty() ? 0 : qsizetype(limites_.size()) - 1; }
    bool isEmpty() const { return size() == 0; }
    QStringView linha(qsizetype i) const
    {
        return QStringView(texto_).sliced(limites_[i], limites_[i + 1] - limites_[i] - 2);
    }
    void acrescentar(QStringView linha);
    QStringList paraLista() const;
    const QString& texto() const { return texto_; }

private:
    QString texto_;
    std::vector<qsizetype> limites_;
};
