#include "common/lista_texto.h"

#include "common/avancos.h"
#include "common/linha_longa.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include <algorithm>
#include <limits>
#include <vector>

// Draws each line whole, never elided, and gives every row the size of the
// widest line, which the list works out once (the view asks for one row only).
class DelegadoLinhas final : public QStyledItemDelegate {
public:
    explicit DelegadoLinhas(ListaTexto* lista) : QStyledItemDelegate(lista), lista_(lista) {}

    QSize sizeHint(const QStyleOptionViewItem& opcao, const QModelIndex&) const override
    {
        return lista_->tamanhoDasLinhas(opcao);
    }

    // The size of one row as it is drawn.
    QSize tamanhoDe(const QStyleOptionViewItem& opcao, const QModelIndex& indice) const
    {
        if (lista_->ehLonga(indice.row()))
            return lista_->tamanhoDaLonga(semTexto(opcao, indice), indice.row());
        return QStyledItemDelegate::sizeHint(opcao, indice);
    }

    void paint(QPainter* pintor, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override
    {
        if (lista_->ehLonga(indice.row())) {
            lista_->pintarLonga(pintor, semTexto(opcao, indice), indice.row());
            return;
        }
        QStyledItemDelegate::paint(pintor, opcao, indice);
        lista_->linhaDesenhada(tamanhoDe(opcao, indice).width());
    }

protected:
    void initStyleOption(QStyleOptionViewItem* opcao, const QModelIndex& indice) const override
    {
        QStyledItemDelegate::initStyleOption(opcao, indice);
        semKerning(opcao);
    }

private:
    // Without kerning a line that needs no shaping is exactly as wide as
    // its characters' advances added up, which is how the widest line is
    // found without laying out every line.
    static void semKerning(QStyleOptionViewItem* opcao)
    {
        opcao->font.setKerning(false);
        opcao->fontMetrics = QFontMetrics(opcao->font);
    }

    // The row's option as the style sees it, without the line's text: a long
    // line is never copied whole, nor laid out whole.
    static QStyleOptionViewItem semTexto(const QStyleOptionViewItem& opcao, const QModelIndex& indice)
    {
        QStyleOptionViewItem o = opcao;
        o.index = indice;
        semKerning(&o);
        return o;
    }

    ListaTexto* lista_;
};

namespace {

// How many of the shaped lines, the widest by their estimate, are laid out
// exactly; any other one that is drawn wider still widens the rows then.
constexpr qsizetype formadasMedidas = 256;
// Long lines measured and kept for drawing; past this they are measured anew.
constexpr std::size_t longasGuardadas = 64;

}  // namespace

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
        return textoExibido(linhas_.linha(indice.row()));
    return {};
}

void ModeloLinhas::definir(LinhasTexto linhas)
{
    beginResetModel();
    linhas_ = std::move(linhas);
    endResetModel();
}

void ModeloLinhas::adicionar(const QString& linha)
{
    const int fim = int(linhas_.size());
    beginInsertRows({}, fim, fim);
    linhas_.acrescentar(linha);
    endInsertRows();
}

void ModeloLinhas::limpar()
{
    definir({});
}

ListaTexto::ListaTexto(QWidget* pai)
    : QListView(pai), modelo_(new ModeloLinhas(this)), delegado_(new DelegadoLinhas(this))
{
    setModel(modelo_);
    setItemDelegate(delegado_);
    setUniformItemSizes(true);
    setTextElideMode(Qt::ElideNone);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Scrolled by pixels, so that the end of the widest line can be reached exactly.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void ListaTexto::definirLinhas(const QStringList& linhas)
{
    definirLinhas(LinhasTexto(linhas));
}

void ListaTexto::definirLinhas(LinhasTexto linhas)
{
    esquecerLargura();
    modelo_->definir(std::move(linhas));
}

void ListaTexto::adicionarLinha(const QString& linha)
{
    esquecerLargura();
    modelo_->adicionar(linha);
}

void ListaTexto::limpar()
{
    esquecerLargura();
    modelo_->limpar();
}

void ListaTexto::pintarAgora()
{
    // Laid out first, so that the scroll bars have gone before anything is painted.
    executeDelayedItemsLayout();
    repaint();
    // The area of the lines, which a repaint of the frame around it may leave as it was.
    viewport()->repaint();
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
    return indice < 0 ? QString() : modelo_->linhas().linha(indice).toString();
}

void ListaTexto::esquecerLargura()
{
    tamanhoConhecido_ = false;
    longas_.clear();
}

qsizetype ListaTexto::linhaMaisLarga(const QFont& fonte, QList<qsizetype>& medirTambem) const
{
    const LinhasTexto& linhas = modelo_->linhas();
    TabelaAvancos avancos(QFontMetricsF(fonte, viewport()));
    qsizetype maisLarga = -1;
    quint64 maior = 0;
    std::vector<std::pair<quint64, qsizetype>> formadas;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const QStringView linha = linhas.linha(i);
        quint16 marcas = 0;
        const quint64 soma = avancos.somar(linha, marcas);
        if (marcas & TabelaAvancos::formado)
            formadas.emplace_back(avancos.estimar(linha), i);
        else if (maisLarga < 0 || soma > maior) {
            maior = soma;
            maisLarga = i;
        }
    }
    if (qsizetype(formadas.size()) > formadasMedidas) {
        const auto corte = formadas.begin() + formadasMedidas;
        std::nth_element(formadas.begin(), corte, formadas.end(), std::greater<>());
        formadas.erase(corte, formadas.end());
    }
    for (const auto& formada : formadas)
        medirTambem.append(formada.second);
    return maisLarga;
}

QSize ListaTexto::tamanhoDasLinhas(const QStyleOptionViewItem& opcao)
{
    QFont fonte = opcao.font;
    fonte.setKerning(false);
    if (tamanhoConhecido_ && fonteDoTamanho_ == fonte)
        return tamanho_;
    QList<qsizetype> medirTambem;
    const qsizetype maisLarga = linhaMaisLarga(fonte, medirTambem);
    if (maisLarga >= 0)
        medirTambem.append(maisLarga);
    QSize tamanho;
    for (const qsizetype linha : medirTambem)
        tamanho = tamanho.expandedTo(delegado_->tamanhoDe(opcao, modelo_->index(int(linha), 0)));
    tamanho_ = tamanho;
    fonteDoTamanho_ = fonte;
    tamanhoConhecido_ = true;
    return tamanho_;
}

bool ListaTexto::ehLonga(int linha) const
{
    return linha >= 0 && linha < modelo_->linhas().size() && modelo_->linhas().linha(linha).size() > LinhaLonga::limite;
}

const LinhaLonga& ListaTexto::linhaLonga(int linha, const QFont& fonte)
{
    if (fonte != fonteDasLongas_ || longas_.size() >= longasGuardadas) {
        longas_.clear();
        fonteDasLongas_ = fonte;
    }
    auto achada = longas_.find(linha);
    if (achada == longas_.end()) {
        TabelaAvancos avancos(QFontMetricsF(fonte, viewport()));
        achada = longas_.emplace(linha, LinhaLonga(modelo_->linhas().linha(linha), fonte, viewport(), avancos)).first;
    }
    return achada->second;
}

QSize ListaTexto::tamanhoDaLonga(const QStyleOptionViewItem& opcao, int linha)
{
    const LinhaLonga& longa = linhaLonga(linha, opcao.font);
    const QStyle* estilo = opcao.widget ? opcao.widget->style() : QApplication::style();
    const int margem = estilo->pixelMetric(QStyle::PM_FocusFrameHMargin, &opcao, opcao.widget) + 1;
    // Past this the view's sums of widths would overflow.
    constexpr qreal larguraMaxima = std::numeric_limits<int>::max() / 2.0;
    return {int(std::min(qreal(qCeil(longa.largura())), larguraMaxima)) + 2 * margem, qCeil(longa.altura())};
}

void ListaTexto::pintarLonga(QPainter* pintor, const QStyleOptionViewItem& opcao, int linha)
{
    const QStyle* estilo = opcao.widget ? opcao.widget->style() : QApplication::style();
    // The row's background, selection and focus, as for any other line.
    estilo->drawControl(QStyle::CE_ItemViewItem, &opcao, pintor, opcao.widget);
    QPalette::ColorGroup grupo = opcao.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (grupo == QPalette::Normal && !(opcao.state & QStyle::State_Active))
        grupo = QPalette::Inactive;
    const auto papel = opcao.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
    const LinhaLonga& longa = linhaLonga(linha, opcao.font);
    const int margem = estilo->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opcao.widget) + 1;
    const QRect area = opcao.rect.adjusted(margem, 0, -margem, 0);
    // Centred in the row as the style centres a line.
    const int topo = area.top() + (area.height() - int(longa.altura())) / 2;
    const QPointF origem(area.left(), topo);
    const QRect visivel = viewport()->rect();
    pintor->save();
    pintor->setPen(opcao.palette.color(grupo, papel));
    longa.desenhar(pintor, modelo_->linhas().linha(linha), origem, visivel.left(), visivel.right() + 1);
    pintor->restore();
}

void ListaTexto::linhaDesenhada(int largura)
{
    if (!tamanhoConhecido_ || largura <= tamanho_.width())
        return;
    tamanho_.setWidth(largura);
    // Not while painting: the rows are laid out again once this paint is done.
    scheduleDelayedItemsLayout();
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
    const bool semModificador = (evento->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const QModelIndex cursor = currentIndex();
    // Tab leaves the cursor on line 1 without choosing it: the first Down
    // chooses the line under the cursor rather than the one after it.
    if (antes < 0 && cursor.isValid() && evento->key() == Qt::Key_Down && semModificador) {
        selectionModel()->select(cursor, QItemSelectionModel::ClearAndSelect);
        evento->accept();
    } else {
        QListView::keyPressEvent(evento);
        // A key that moves the cursor nowhere (Up or Home on line 1) still chooses the line it is on.
        const bool deNavegacao = evento->key() == Qt::Key_Up || evento->key() == Qt::Key_Home
                                 || evento->key() == Qt::Key_PageUp || evento->key() == Qt::Key_End
                                 || evento->key() == Qt::Key_PageDown || evento->key() == Qt::Key_Down;
        if (indiceSelecionado() < 0 && deNavegacao && semModificador && currentIndex().isValid())
            selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
    }
    if (indiceSelecionado() != antes && indiceSelecionado() >= 0)
        Q_EMIT clique();
}

void ListaTexto::changeEvent(QEvent* evento)
{
    QListView::changeEvent(evento);
    // Another font makes other widths: the rows are measured again.
    if (evento->type() == QEvent::FontChange) {
        longas_.clear();
        scheduleDelayedItemsLayout();
    }
}
