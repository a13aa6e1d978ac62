#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>

// The lines of a list box, held once and handed to the view as a whole:
// a million result lines must list in a blink.
class ModeloLinhas final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    // The view asks for the index of every row when it lays them out.
    QModelIndex index(int linha, int coluna, const QModelIndex& pai = {}) const override;
    int rowCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel) const override;
    void definir(QStringList linhas);
    void adicionar(const QString& linha);
    void limpar();
    const QStringList& linhas() const { return linhas_; }

private:
    QStringList linhas_;
};

// A list box of text lines. `clique` is raised by a click on a line (the
// selected one included) and by a move of the selection with the keys;
// `duploClique` by a double click, whose first click already raised `clique`.
class ListaTexto final : public QListView {
    Q_OBJECT
public:
    explicit ListaTexto(QWidget* pai = nullptr);

    void definirLinhas(QStringList linhas);
    void adicionarLinha(const QString& linha);
    void limpar();
    const QStringList& linhas() const { return modelo_->linhas(); }
    int quantidade() const { return int(modelo_->linhas().size()); }
    int indiceSelecionado() const;
    void selecionar(int indice);
    // Empty when no line is selected.
    QString textoSelecionado() const;

Q_SIGNALS:
    void clique();
    void duploClique();

protected:
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void mouseDoubleClickEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    ModeloLinhas* modelo_;
    bool soltarDoDuplo_ = false;
};
