#pragma once

#include "app/layout.h"
#include "app/servicos.h"
#include "board/concurso.h"
#include "board/tabuleiro.h"

#include <QMainWindow>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QAction;
class CaixaCor;
class ListaTexto;
class MarcaDeFoco;
class QuadroX11;
class TecladoTabuleiro;
class ControladorTema;
class Pesquisas;
struct ControlesTema;

// The main window: the board of 14 rows, the two searches, the result list,
// the fixed texts and the menus.
class Form1 final : public QMainWindow {
    Q_OBJECT
public:
    explicit Form1(Servicos servicos, QWidget* pai = nullptr);
    ~Form1() override;

    // The start-up sequence. False when the program was ended during it.
    bool carregar();
    // Asked by a second start: the window (or its open modal one) comes to the front.
    void trazerParaFrente();

    void redimensionar();
    void processarClique();

    QWidget* area = nullptr;  // the client area, under the menu bar
    QCheckBox* Check1 = nullptr;
    QCheckBox* Check2 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QComboBox* Combo1 = nullptr;
    QComboBox* Combo2 = nullptr;
    QPushButton* Command1 = nullptr;
    QLabel* Label5 = nullptr;
    QWidget* ajudaPeloTeclado = nullptr;  // the "?" for Tab and a screen reader
    QGroupBox* Frame1 = nullptr;
    QLabel* Label9 = nullptr;
    QLineEdit* Text2 = nullptr;
    QPushButton* Command2 = nullptr;
    ListaTexto* List1 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label4 = nullptr;

    QMenu* rk_lt = nullptr;
    QAction* menu_rank1 = nullptr;
    QAction* menu_rank2 = nullptr;
    QMenu* mnconfig = nullptr;
    QAction* mncores = nullptr;
    QAction* mn_sobre = nullptr;

    // The board's control families; element i is row i, null until built.
    std::array<QLabel*, linhasTabuleiro> Label3{};
    std::array<CaixaCor*, linhasTabuleiro> Picture1{};
    std::array<QLabel*, linhasTabuleiro> Label1{};
    std::array<CaixaCor*, linhasTabuleiro> Picture2{};
    std::array<QLabel*, linhasTabuleiro> Label6{};
    std::array<QLabel*, linhasTabuleiro> Label2{};
    std::array<CaixaCor*, linhasTabuleiro> Picture3{};

    Tabuleiro& tabuleiro() { return tabuleiro_; }
    const TecladoTabuleiro& teclado() const { return *teclado_; }
    ControladorTema& tema() { return *tema_; }
    const QString& idInstalacao() const { return idInstalacao_; }

protected:
    void closeEvent(QCloseEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    void moveEvent(QMoveEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    void changeEvent(QEvent* evento) override;

private:
    void montarControles();
    void montarMenus();
    void montarLinha0();
    void construirLinhas();
    void ligarLinha(int i);
    void marcarLinhaInteira(int i);
    void ligarTeclado();
    void ordenarTabulacao();
    void ordenarLeitura();
    void nomearControles();
    void nomearCaixa(int linha, Coluna coluna);
    void nomearTabuleiro();
    void ligarPesquisas();
    void preencherLinhas(const QString& resposta);
    void posicionarLinhaConstruida(int i);
    void primeiraColocacaoInferior();
    void colocacaoFinal();
    void colocarLabel7SobALista();
    void layoutCompleto();
    void seguirQuadro();
    void caberNaTela();
    void lembrarNormal();
    void aplicarRetangulos(const Geometria& g);
    void aplicarTemaCompleto();
    ControlesTema controlesTema() const;
    CaixaCor* caixa(int linha, Coluna coluna) const;
    QWidget* controleDaTabela(Controle c) const;
    CoresMarcas coresMarcas() const;
    Medidas medidas() const;
    QRect emPixels(const Retangulos& r, Controle c) const;

    Servicos servicos_;
    Tabuleiro tabuleiro_;
    std::unique_ptr<ControladorTema> tema_;
    std::unique_ptr<Pesquisas> pesquisas_;
    std::unique_ptr<QuadroX11> quadroX11_;
    QString idInstalacao_;
    TecladoTabuleiro* teclado_ = nullptr;
    MarcaDeFoco* marcaDeFoco_ = nullptr;
    std::array<LeituraLinha, linhasTabuleiro> leituras_{};  // what a screen reader reads of the rows
    int linhasConstruidas_ = 1;
    QRect normal_;                    // where a maximise that the window refuses puts it back
    bool voltarAoNormal_ = false;     // a maximise refused, the window not back yet
    QSize externoDoLayout_;           // the outer size the last layout was computed for
    bool label5Pressionado_ = false;  // a left press on "?" that has not been released yet
};
