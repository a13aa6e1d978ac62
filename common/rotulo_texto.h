#pragma once

#include <QLabel>

// A label for a text from outside, which it holds as it came and draws as
// textoExibido shows it (no direction control acting, control characters as
// pictures): laid out left to right, as the window is, and aligned as it is
// set whatever the text's script. A plain label takes both from the text's
// first letter, so that a name in Hebrew would stand at the other edge of its
// label, its row's figures moved after it.
class RotuloTexto final : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // The text is made of fields joined by `separador` (a name and its
    // figure): each is laid out on its own, so that a figure after a name
    // written right to left keeps its place and its sign.
    void definirSeparadorDeCampos(const QString& separador) { separador_ = separador; }
    const QString& separadorDeCampos() const { return separador_; }

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QString separador_;
};
