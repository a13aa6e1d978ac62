#pragma once

#include "common/cor.h"
#include "theme/tema.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class CaixaCor;
class SeletorCor;

// The colour editor: five swatches, the automatic-text check box, "Salvar"
// and "Restaurar Padrão". Hidden by its buttons, destroyed by its close control.
// From the keyboard each swatch is a Tab stop, top to bottom with the check
// box where it stands, and Space or Enter on it is its click; a screen
// reader hears it as a button named by its legend, its colour in words.
class Form5 final : public QDialog {
    Q_OBJECT
public:
    Form5(const RegistroCores& registro, SeletorCor& seletor, QWidget* parent);

    Cor corAmostra(int indice) const;
    void definirAmostra(int indice, Cor cor);
    int valorCheck1() const;
    void definirCheck1(int valor);

    std::function<void()> aoSalvar;     // Click of Command1
    std::function<void()> aoRestaurar;  // Click of Command2

    std::array<CaixaCor*, indiceCor::quantidade> Picture1{};
    std::array<QLabel*, indiceCor::quantidade> Label1{};
    QCheckBox* Check1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    void hideEvent(QHideEvent* evento) override;

private:
    void ordenarParaOTeclado();
    bool teclaNaAmostra(CaixaCor* amostra, QKeyEvent* evento);

    SeletorCor& seletor_;
};
