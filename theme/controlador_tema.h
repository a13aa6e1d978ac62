#pragma once

#include "board/tabuleiro.h"
#include "common/mensageiro.h"
#include "theme/form5.h"
#include "theme/seletor_cor.h"
#include "theme/tema.h"

#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

// The program-wide theme: Tema and RegistroCores, their load and save with
// cores.bin, and the colour editor Form5. Owned by the main window.
class ControladorTema final {
public:
    // What the theme needs of the main window.
    struct Ligacoes {
        Tabuleiro* tabuleiro = nullptr;                // repainted by a save
        std::function<int()> lerCheck1;                // value of "2 cliques pra abrir"
        std::function<void(int)> definirCheck1;        // sets it; a change runs its Click handling
        std::function<void(const Tema&)> aplicarTema;  // window part and row part
        QWidget* janelaPrincipal = nullptr;            // owner of the editor
    };

    ControladorTema(QString caminhoArquivo, Mensageiro& mensageiro, SeletorCor& seletor, Ligacoes ligacoes);
    ~ControladorTema();

    Tema& tema() { return tema_; }
    RegistroCores& registro() { return registro_; }

    // Start-up, in this order: the file into the record and Tema, Check1 set last.
    void carregarCores();
    // The default rule: all five colours 0 puts coresPadrao in place, in memory only.
    void completarTema();
    // When the switch is on, corTextos derived from corFundo.
    void derivarTextoAutomatico();

    // Swatches into Tema and the record, repaint of the board, write of cores.bin.
    bool salvarCores(bool mostrarErro);

    // The menu entry "cores": shows the editor modally.
    void abrirEditor();

    // The editor, created hidden from the record when it does not exist.
    Form5* editor();
    // The editor if it exists now (tests).
    Form5* editorExistente() const { return form5_; }

private:
    void salvarDoEditor(const QString& textoSucesso);

    QString caminho_;
    Mensageiro& mensageiro_;
    SeletorCor& seletor_;
    Ligacoes ligacoes_;
    Tema tema_;
    RegistroCores registro_;
    QPointer<Form5> form5_;
};
