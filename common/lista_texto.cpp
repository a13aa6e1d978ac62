#include "common/lista_texto.h"

#include <QKeyEvent>
#include <QMouseEvent>

using namespace Qt::StringLiterals;

QModelIndex ModeloLinhas::index(int linha, int coluna, const QModelIndex& pai) const
{
    // The base class gets there through three virtual calls per row.
    const bool existe = !pai.isValid() && coluna == 0 && linha >= 0 && linha < linhas_.size();
    return existe ? createIndex(linha, 0) : QModelIndex();
}

int ModeloLinhas::rowCount(const QModelIndex& pai) const
{
    return pai.isValid() ? 0 : int(linhas_.size());
}

QVariant ModeloLinhas::data(const QModelIndex& indice, int papel) const
{
    if (!indice.isValid() || indice.row() >= linhas_.size())
        return {};
    if (papel == Qt::DisplayRole)
        return linhas_.at(indice.row());
    // A tool tip would take a line that looks like markup as markup, and break it.
    if (papel == Qt::ToolTipRole)
        return QString(u"<p style='white-space:pre'>"_s + linhas_.at(indice.row()).toHtmlEscaped() + u"</p>"_s);
    return {};
}

void ModeloLinhas::definir(QStringList linhas)
{
    beginResetModel();
    linhas_ = std::move(linhas);
    endResetModel();
}

void ModeloLinhas::adicionar(const QString& linha)
{
    const int fim = int(linhas_.size());
    beginInsertRows({}, fim, fim);
    linhas_.append(linha);
    endInsertRows();
}

void ModeloLinhas::limpar()
{
    definir({});
}

ListaTexto::ListaTexto(QWidget* pai) : QListView(pai), modelo_(new ModeloLinhas(this))
{
    setModel(modelo_);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void ListaTexto::definirLinhas(QStringList linhas)
{
    modelo_->definir(std::move(linhas));
}

void ListaTexto::adicionarLinha(const QString& linha)
{
    modelo_->adicionar(linha);
}

void ListaTexto::limpar()
{
    modelo_->limpar();
}

int ListaTexto::indiceSelecionado() const
{
    const QModelIndexList escolhidos = selectionModel()->selectedIndexes();
    return escolhidos.isEmpty() ? -1 : escolhidos.first().row();
}

void ListaTexto::selecionar(int indice)
{
    const QModelIndex alvo = modelo_->index(indice, 0);
    setCurrentIndex(alvo);
}

QString ListaTexto::textoSelecionado() const
{
    const int indice = indiceSelecionado();
    return indice < 0 ? QString() : modelo_->linhas().at(indice);
}

void ListaTexto::mouseReleaseEvent(QMouseEvent* evento)
{
    QListView::mouseReleaseEvent(evento);
    if (soltarDoDuplo_) {
        soltarDoDuplo_ = false;
        return;
    }
    if (evento->button() == Qt::LeftButton && indexAt(evento->position().toPoint()).isValid())
        Q_EMIT clique();
}

void ListaTexto::mouseDoubleClickEvent(QMouseEvent* evento)
{
    QListView::mouseDoubleClickEvent(evento);
    if (evento->button() != Qt::LeftButton)
        return;
    soltarDoDuplo_ = true;
    if (indexAt(evento->position().toPoint()).isValid())
        Q_EMIT duploClique();
}

void ListaTexto::keyPressEvent(QKeyEvent* evento)
{
    const int antes = indiceSelecionado();
    QListView::keyPressEvent(evento);
    if (indiceSelecionado() != antes && indiceSelecionado() >= 0)
        Q_EMIT clique();
}
