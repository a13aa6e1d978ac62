#include "net/pedidos.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace pedidos {

QString enderecoServidor()
{
    return QStringLiteral("http://" QUINVARA_HOST ":455");
}

QString codificarComponente(const QString& valor)
{
    // QUrl leaves exactly A-Z a-z 0-9 - . _ ~ unescaped and writes upper-case hex.
    return QString::fromLatin1(QUrl::toPercentEncoding(valor));
}

QString concurso(const QString& base, const QString& hora)
{
    return base + u"/menupc"_s + u"&versao= "_s + versaoPrograma + u"&phone=C&timer="_s + hora;
}

QString pesquisaBoloes(const QString& base, int toleranciaTriplos, int toleranciaAmarelos, const QString& palpites,
                       const QString& user, const QString& hora)
{
    return base + u"/loteca.php?PesquisarJogos=h1=&h2=&versao= "_s + versaoPrograma + u"&phone=C&tp="_s
           + QString::number(toleranciaTriplos) + u"&ap="_s + QString::number(toleranciaAmarelos) + u"&mat="_s
           + palpites + u"&user="_s + user + u"&timer="_s + hora;
}

// The search text and the line come from outside: raw, an "&" or "#" in them
// would cut or change the request, so they travel percent-encoded.
QString pesquisaLoterica(const QString& base, const QString& textoPesquisa, const QString& user, const QString& hora)
{
    return base + u"/PesquisarJogosPeloCdigo="_s + codificarComponente(textoPesquisa) + u"&user="_s + user
           + u"&versao= "_s + versaoPrograma + u"&phone=C&timer="_s + hora;
}

QString detalhesLoterica(const QString& base, const QString& linha, const QString& user, const QString& hora)
{
    return base + u"/loteca.php?PegarLoterica="_s + codificarComponente(linha) + u"&versao= "_s + versaoPrograma
           + u"&phone=C"_s + u"&user="_s + user + u"&timer="_s + hora;
}

namespace {

QString ranking(const QString& base, const QString& primeiro, const QString& user, const QString& hora)
{
    return base + primeiro + user + u"&nomeapp="_s + nomeApp + u"&versao= "_s + versaoPrograma + u"&phone=C&timer="_s
           + hora;
}

}  // namespace

QString rankingSecos(const QString& base, const QString& user, const QString& hora)
{
    return ranking(base, u"/controle.php?rankings=user="_s, user, hora);
}

QString rankingPontos(const QString& base, const QString& user, const QString& hora)
{
    return ranking(base, u"/controle.php?rankings2=user="_s, user, hora);
}

}  // namespace pedidos
