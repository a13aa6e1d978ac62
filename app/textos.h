#pragma once

#include <QString>

// Fixed texts of the main window and its two messages.
namespace textos {

QString rotuloVersao();      // Label10
QString avisoAtualizacao();  // Label11
QString legenda();           // Label4
QString tituloJanela();      // Form1's caption
QString mensagemAjuda();     // Label5 "?"
QString mensagemSobre();     // menu "sobre"

}  // namespace textos
