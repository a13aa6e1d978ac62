#include "common/lista_texto.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include <algorithm>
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
        return QStyledItemDelegate::sizeHint(opcao, indice);
    }

    void paint(QPainter* pintor, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override
    {
        QStyledItemDelegate::paint(pintor, opcao, indice);
        lista_->linhaDesenhada(tamanhoDe(opcao, indice).width());
    }

protected:
    void initStyleOption(QStyleOptionViewItem* opcao, const QModelIndex& indice) const override
    {
        QStyledItemDelegate::initStyleOption(opcao, indice);
        // Without kerning a line that needs no shaping is exactly as wide as
        // its characters' advances added up, which is how the widest line is
        // found without laying out every line.
        opcao->font.setKerning(false);
        opcao->fontMetrics = QFontMetrics(opcao->font);
    }

private:
    ListaTexto* lista_;
};

namespace {

// The advance of each UTF-16 unit in 1/64 pixel, with a bit set where the
// line's width depends on more than the unit alone: marks, controls,
// surrogates and the scripts that join or reorder, which the layout engine
// shapes. Filled as units are met.
constexpr quint16 formado = 0x8000;
constexpr quint16 desconhecido = 0x4000;
constexpr quint16 avancoMaximo = 0x3FFF;

bool desenhadoUmAUm(QChar c)
{
    switch (c.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        break;
    }
    switch (c.script()) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
        return true;
    default:
        return false;
    }
}

quint16 avancoDe(char16_t unidade, const QFontMetricsF& medidas)
{
    const QChar c(unidade);
    if (ehControleDeDirecao(c))
        return 0;  // never drawn
    const qreal avanco = c.isSurrogate() ? 0 : medidas.horizontalAdvance(c);
    const auto valor = quint16(std::clamp<qint64>(qRound64(avanco * 64), 0, avancoMaximo));
    return desenhadoUmAUm(c) ? valor : quint16(valor | formado);
}

// The line's advances added up, as the table holds them (a marked unit's
// bits included, which only matter when `marcas` says no unit was marked);
// `marcas` gathers the bits of its units. No branch and no write, four units
// a turn: the loop stays tight over a million lines.
quint64 somarAvancos(QStringView linha, const quint16* avancos, quint16& marcas)
{
    const char16_t* p = linha.utf16();
    const char16_t* const fim = p + linha.size();
    quint64 s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    quint16 m0 = 0, m1 = 0, m2 = 0, m3 = 0;
    for (; fim - p >= 4; p += 4) {
        const quint16 a0 = avancos[p[0]], a1 = avancos[p[1]], a2 = avancos[p[2]], a3 = avancos[p[3]];
        s0 += a0;
        s1 += a1;
        s2 += a2;
        s3 += a3;
        m0 |= a0;
        m1 |= a1;
        m2 |= a2;
        m3 |= a3;
    }
    for (; p != fim; ++p) {
        s0 += avancos[*p];
        m0 |= avancos[*p];
    }
    marcas = quint16(m0 | m1 | m2 | m3);
    return s0 + s1 + s2 + s3;
}

// How many of the shaped lines, the widest by their estimate, are laid out
// exactly; any other one that is drawn wider still widens the rows then.
constexpr qsizetype formadasMedidas = 256;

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
        return semControlesDeDirecao(linhas_.linha(indice.row()));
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
}

qsizetype ListaTexto::linhaMaisLarga(const QFont& fonte, QList<qsizetype>& medirTambem) const
{
    const LinhasTexto& linhas = modelo_->linhas();
    const QFontMetricsF medidas(fonte, viewport());
    std::vector<quint16> avancos(0x10000, desconhecido);
    qsizetype maisLarga = -1;
    quint64 maior = 0;
    std::vector<std::pair<quint64, qsizetype>> formadas;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const QStringView linha = linhas.linha(i);
        quint16 marcas = 0;
        quint64 soma = somarAvancos(linha, avancos.data(), marcas);
        if (marcas & desconhecido) [[unlikely]] {
            for (const QChar c : linha)
                if (avancos[c.unicode()] == desconhecido)
                    avancos[c.unicode()] = avancoDe(c.unicode(), medidas);
            soma = somarAvancos(linha, avancos.data(), marcas);
        }
        if (marcas & formado) {
            // Only an estimate, so the marks' bits are taken out again.
            quint64 estimativa = 0;
            for (const QChar c : linha)
                estimativa += avancos[c.unicode()] & avancoMaximo;
            formadas.emplace_back(estimativa, i);
        }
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
    QListView::keyPressEvent(evento);
    if (indiceSelecionado() != antes && indiceSelecionado() >= 0)
        Q_EMIT clique();
}

void ListaTexto::changeEvent(QEvent* evento)
{
    QListView::changeEvent(evento);
    // Another font makes other widths: the rows are measured again.
    if (evento->type() == QEvent::FontChange)
        scheduleDelayedItemsLayout();
}
