#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QtGlobal>

// Decodes an answer's bytes by the charset its Content-Type declares (UTF-8 when none).
QString decodificarCorpo(const QByteArray& bytes, const QByteArray& contentType);

// Decodes an answer's body piece by piece, as it arrives, into one text: the
// body and its text are never both held whole. However the body is cut into
// pieces, the text is the one that decodificarCorpo gives for the whole body.
class DecodificadorCorpo final {
public:
    // `tamanhoAnunciado`: the size in bytes that the answer declares, negative
    // when it declares none; the text is made room for once, from it.
    explicit DecodificadorCorpo(const QByteArray& contentType, qint64 tamanhoAnunciado = -1);

    void acrescentar(QByteArrayView pedaco);
    // The text of every piece; a sequence left incomplete at the end decodes
    // as U+FFFD, one for each of its bytes. The decoder is left empty.
    QString terminar();

private:
    enum class Charset { Utf8, Latin1, Windows1252 };

    void darEspaco(qsizetype unidades);
    // `bytes` ends where no sequence is left open.
    void decodificarUtf8(QByteArrayView bytes);

    Charset charset_;
    QString texto_;
    // The start of a UTF-8 sequence that the last piece cut off, waiting for its other bytes.
    char pendentes_[4] = {};
    int quantosPendentes_ = 0;
    bool decodificouAlgo_ = false;
    // A byte order mark is dropped at the very start of the body only; every
    // stateless call would drop one at its own start.
    QStringDecoder doInicio_{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    QStringDecoder doResto_{QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
};
