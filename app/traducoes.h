#pragma once

class QTranslator;

// Qt's own texts (the colour dialog, the text boxes' context menu) in
// Brazilian Portuguese, whatever the user's locale. Call once the
// application exists; the translator it installed, or null when Qt's
// translations are not there.
QTranslator* instalarTraducoesQt();
