#pragma once

// Qt's own texts (the colour dialog, the text boxes' context menu) in
// Brazilian Portuguese, whatever the user's locale. Call once the
// application exists; quiet when the translations are not installed.
void instalarTraducoesQt();
