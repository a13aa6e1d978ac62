#pragma once

#include "board/tabuleiro.h"
#include "search/form2.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;
class ListaTexto;
class Mensageiro;
class Relogio;
class Transporte;

// The handlers of the two searches, of opening a result line and of the
// rankings, over the main window's controls.
class Pesquisas final {
public:
    struct Controles {
        ListaTexto* list1 = nullptr;
        QLabel* label7 = nullptr;
        QComboBox* combo1 = nullptr;
        QComboBox* combo2 = nullptr;
        QLineEdit* text2 = nullptr;
        QWidget* janela = nullptr;  // owner of the secondary window
    };
    struct Contexto {
        Transporte* transporte = nullptr;
        Mensageiro* mensageiro = nullptr;
        Relogio* relogio = nullptr;
        QChar separadorDecimal = u'.';
        QString base;
        QString user;
        const Tabuleiro* tabuleiro = nullptr;
        std::function<CoresMarcas()> coresMarcas;
    };

    Pesquisas(Controles controles, Contexto contexto);

    void pesquisarBoloes();    // "Pesquisar" of the pool search
    void pesquisarLoterica();  // "Pesquisar" of the shop search
    void processarClique();    // opens the selected result line
    void rankingSecos();       // "Por Secos"
    void rankingPontos();      // "Pontos Totais"

    // The secondary window while it exists (tests).
    Form2* form2() const { return form2_; }

private:
    QString hora() const;
    QString enviar(const QString& url);
    void mostrarProcurando();
    void listar(const QString& resposta);
    void mostrarEmForm2(const std::optional<QStringList>& linhas, const QString& assunto);

    Controles c_;
    Contexto x_;
    QPointer<Form2> form2_;
};
