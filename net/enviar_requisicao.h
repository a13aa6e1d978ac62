#pragma once

#include "common/mensageiro.h"
#include "net/transporte.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <chrono>

// The limits of one request. A request that passes any of them is cut off and
// counts as failed: "falha ao conectar", and no text handed on.
struct OpcoesTransporte {
    std::chrono::milliseconds conexao{30000};  // connection that cannot be made in this time fails
    std::chrono::milliseconds ocioso{60000};   // transfer that receives nothing for this long fails
    // A server that keeps sending a little, never going quiet, must not hold
    // the window frozen for as long as it likes.
    std::chrono::milliseconds total{120000};
    // No real answer comes near 256 MiB (a million result lines of 80 characters
    // are 82 MB); one past it is a fault or hostile, and holding it, with its
    // text at twice its size, would take the machine's memory.
    qint64 tamanhoMaximo = qint64(256) * 1024 * 1024;
    long maxRedirecionamentos = 5;
};

// enviarRequisicao over libcurl's easy interface: a new handle per call.
class TransporteCurl final : public Transporte {
public:
    explicit TransporteCurl(Mensageiro& mensageiro, OpcoesTransporte opcoes = {});
    QString enviarRequisicao(const QString& url, const QString& corpo, const QString& metodo,
                             const QString& cabecalhos) override;

private:
    Mensageiro& mensageiro_;
    OpcoesTransporte opcoes_;
};

inline const QString userAgentFixo = QStringLiteral(
    "Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/83.0.4103.106 Safari/537.36 Edg/83.0.478.54");

struct Cabecalho {
    QString nome;
    QString valor;
    bool operator==(const Cabecalho&) const = default;
};

// The header-text rule: ": " test, CR LF lines, spaces trimmed, value cut at its first ": ".
QList<Cabecalho> lerCabecalhos(const QString& texto);

// Every apostrophe becomes a double quotation mark.
QString trocarApostrofos(QString corpo);

// Decodes an answer's bytes by the charset its Content-Type declares (UTF-8 when none).
QString decodificarCorpo(const QByteArray& bytes, const QByteArray& contentType);

// What goes on the wire: the URL text with only what cannot stand raw in a
// request line escaped (space as %20, control bytes and bytes above 127 as %XX).
QByteArray urlParaFio(const QString& url);
