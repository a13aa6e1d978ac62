#pragma once

#include <QString>

// The six request texts of the server protocol, each the base address
// followed by its pieces in order. `hora` is the time-of-day text and `user`
// the installation identifier. Texts that come from outside the program (the
// shop search text and a result line) are percent-encoded as URL components.
namespace pedidos {

inline const QString versaoPrograma = QStringLiteral("2.3");
inline const QString nomeApp = QStringLiteral("ravelta_app");

// "http://" + the built-in host + ":455".
QString enderecoServidor();

QString concurso(const QString& base, const QString& hora);
QString pesquisaBoloes(const QString& base, int toleranciaTriplos, int toleranciaAmarelos, const QString& palpites,
                       const QString& user, const QString& hora);
QString pesquisaLoterica(const QString& base, const QString& textoPesquisa, const QString& user, const QString& hora);
QString detalhesLoterica(const QString& base, const QString& linha, const QString& user, const QString& hora);
QString rankingSecos(const QString& base, const QString& user, const QString& hora);
QString rankingPontos(const QString& base, const QString& user, const QString& hora);

// UTF-8, every byte but A-Z a-z 0-9 - . _ ~ written %XX.
QString codificarComponente(const QString& valor);

}  // namespace pedidos
