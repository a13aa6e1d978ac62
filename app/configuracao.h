#pragma once

#include <QString>

// Settings of the program that the about message and the caption show.
namespace configuracao {

inline const QString nomeAutor = QStringLiteral("Equipe Quinvara");
inline const QString contatoAutor = QStringLiteral("contato@quinvara.com.br");
inline const QString linhaFinalSobre = QStringLiteral("Boa sorte na Loteca!");
inline const QString enderecoWeb = QStringLiteral(QUINVARA_WEB);

}  // namespace configuracao
