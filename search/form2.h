#pragma once

#include <QDialog>

class ListaTexto;

// The secondary list window: a shop's details or a ranking, one line per
// list line. Destroyed when the player closes it, so each use starts fresh.
// `assunto` ("detalhes da lotérica", …) is what a screen reader hears the
// window and its list named by; the caption stays the program's.
class Form2 final : public QDialog {
    Q_OBJECT
public:
    Form2(QWidget* pai, const QString& assunto);
    ListaTexto* List1 = nullptr;

protected:
    void showEvent(QShowEvent* evento) override;
    void moveEvent(QMoveEvent* evento) override;

private:
    void dimensionar();
    void seguirQuadro();
    bool quadroConhecido_ = false;
};
