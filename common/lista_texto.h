#pragma once

#include "common/linha_longa.h"
#include "common/texto.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>

#include <unordered_map>

class DelegadoLinhas;

// The lines of a list box, held as spans of one text and handed to the view
// as a whole: a million result lines must list in a blink, without a string
// for each of them.
class ModeloLinhas final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    // The view asks for the index of every row when it lays them out.
    QModelIndex index(int linha, int coluna, const QModelIndex& pai = {}) const override;
    int rowCount(const QModelIndex& pai = {}) const override;
    // A line is shown as textoExibido draws it; the line held is kept as it came.
    QVariant data(const QModelIndex& indice, int papel) const override;
    void definir(LinhasTexto linhas);
    void adicionar(const QString& linha);
    void limpar();
    const LinhasTexto& linhas() const { return linhas_; }

private:
    LinhasTexto linhas_;
};

// A list box of text lines, each shown whole: no line is cut short, and the
// horizontal scroll reaches the end of the widest. `clique` is raised by a
// click on a line (the selected one included) and by a move of the selection
// with the keys; `duploClique` by a double click, whose first click already
// raised `clique`.
class ListaTexto final : public QListView {
    Q_OBJECT
public:
    explicit ListaTexto(QWidget* pai = nullptr);

    void definirLinhas(const QStringList& linhas);
    void definirLinhas(LinhasTexto linhas);
    void adicionarLinha(const QString& linha);
    void limpar();
    // Lays the list out and paints it at once, as it stands: a request about
    // to block the window must not leave the earlier lines on the screen.
    void pintarAgora();

    QStringList linhas() const { return modelo_->linhas().paraLista(); }
    int quantidade() const { return int(modelo_->linhas().size()); }
    int indiceSelecionado() const;
    void selecionar(int indice);
    // Empty when no line is selected; the line exactly as it was received.
    QString textoSelecionado() const;

    // The size that every row is given: as wide as the widest line drawn.
    QSize tamanhoDasLinhas(const QStyleOptionViewItem& opcao);
    // A row drawn wider than the rows are (a font that shapes text in a way
    // no estimate foresees) widens them all.
    void linhaDesenhada(int largura);
    // A line too long to be laid out whole is sized and painted in pieces.
    bool ehLonga(int linha) const;
    QSize tamanhoDaLonga(const QStyleOptionViewItem& opcao, int linha);
    void pintarLonga(QPainter* pintor, const QStyleOptionViewItem& opcao, int linha);

Q_SIGNALS:
    void clique();
    void duploClique();

protected:
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void mouseDoubleClickEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void changeEvent(QEvent* evento) override;

private:
    void esquecerLargura();
    qsizetype linhaMaisLarga(const QFont& fonte, QList<qsizetype>& medirTambem) const;
    const LinhaLonga& linhaLonga(int linha, const QFont& fonte);

    ModeloLinhas* modelo_;
    DelegadoLinhas* delegado_;
    bool soltarDoDuplo_ = false;
    // The rows' size, worked out once for the lines and the font it was found for.
    bool tamanhoConhecido_ = false;
    QFont fonteDoTamanho_;
    QSize tamanho_;
    // The long lines met so far, measured for the font they were measured in.
    std::unordered_map<int, LinhaLonga> longas_;
    QFont fonteDasLongas_;
};
