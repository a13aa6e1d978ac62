/*
 * Writes a main window's widget tree as tab-separated text and builds an equal tree back from that
 * text. On the way out, descrever puts the application's line first and Descritor walks the
 * widgets depth first, each line led by its depth. On the way in, construir parses each line with
 * lerLinha and finds the parent in a stack indexed by depth. The two sides share the field keys
 * and the escaping done by escapar and undone by dividir, so a key or an escape changed on one
 * side must change on the other.
 */
#include "bench/partida/arvore.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QStringListModel>

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace arvore {

namespace {

// Tab, line breaks, and the list separators never stand raw in a value.
QString escapar(const QString& texto)
{
    QString saida;
    saida.reserve(texto.size());
    for (const QChar c : texto) {
        switch (c.unicode()) {
        // The backslash is escaped as well, or a text that really holds a backslash and an n would
        // come back from dividir as a line break.
        case u'\\':
            saida += u"\\\\"_s;
            break;
        case u'\t':
            saida += u"\\t"_s;
            break;
        case u'\n':
            saida += u"\\n"_s;
            break;
        case u'\r':
            saida += u"\\r"_s;
            break;
        case u'|':
            saida += u"\\|"_s;
            break;
        default:
            saida += c;
        }
    }
    return saida;
}

// Splits at every separator that is not escaped, and undoes the escapes.
QStringList dividir(const QString& texto, QChar separador)
{
    QStringList partes;
    QString atual;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        // A backslash at the very end has nothing to escape and falls through as an ordinary
        // character.
        if (c == u'\\' && i + 1 < texto.size()) {
            const QChar s = texto.at(++i);
            // Apart from t, n and r, an escaped character stands for itself, which covers the
            // backslash and the bar: a\|b|c splits into a|b and c.
            atual += s == u't' ? QChar(u'\t') : s == u'n' ? QChar(u'\n') : s == u'r' ? QChar(u'\r') : s;
        } else if (c == separador) {
            partes << atual;
            atual.clear();
        } else {
            atual += c;
        }
    }
    // The last part has no separator after it. Even an empty text therefore gives one empty part,
    // and callers can take the first part without checking.
    partes << atual;
    return partes;
}

// Each item is escaped before the join, so a bar inside an item cannot be taken for the bar
// between two items.
QString lista(const QStringList& itens)
{
    QStringList e;
    for (const QString& i : itens)
        e << escapar(i);
    return e.join(u'|');
}

// A widget's palette takes from its parent's what it does not set itself; a
// window of its own takes from the application's.
QPalette paletaHerdada(const QWidget* w)
{
    const QWidget* pai = w->parentWidget();
    return w->isWindow() || !pai ? QApplication::palette(w) : pai->palette();
}

// The colours in which a widget's own palette differs from what it inherits.
QString diferencasDePaleta(const QWidget* w)
{
    // Every group and role is compared by value, so a colour set to the same value as the
    // inherited one is not written. An entry reads group.role.colour: 0.10.#ffff0000 is an opaque
    // red for role 10 of group 0. Digits, dots and hex names need no escaping.
    const QPalette propria = w->palette();
    const QPalette herdada = paletaHerdada(w);
    QStringList itens;
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto grupo = QPalette::ColorGroup(g);
            const auto papel = QPalette::ColorRole(r);
            if (propria.color(grupo, papel) != herdada.color(grupo, papel))
                itens << u"%1.%2.%3"_s.arg(g).arg(r).arg(propria.color(grupo, papel).name(QColor::HexArgb));
        }
    }
    return itens.join(u'|');
}

void aplicarDiferencas(QWidget* w, const QString& texto)
{
    // Starts from the palette the widget has now and changes just the listed colours. The widget
    // must already have its parent, with the parent's own palette applied, because the differences
    // were taken against that.
    QPalette paleta = w->palette();
    if (!texto.isEmpty()) {
        for (const QString& item : dividir(texto, u'|')) {
            const QStringList p = item.split(u'.');
            // An entry that does not have exactly three parts is skipped, not reported.
            if (p.size() == 3)
                paleta.setColor(QPalette::ColorGroup(p[0].toInt()), QPalette::ColorRole(p[1].toInt()),
                                QColor::fromString(p[2]));
        }
    }
    w->setPalette(paleta);
}

QStringList itensDoModelo(const QAbstractItemModel* modelo)
{
    // Reads the display text of column 0 for the top-level rows; a view without a model gives an
    // empty list.
    QStringList itens;
    if (!modelo)
        return itens;
    for (int i = 0; i < modelo->rowCount(); ++i)
        itens << modelo->index(i, 0).data().toString();
    return itens;
}

// Gathers one line per widget in linhas_ while widget recurses, and texto joins them. Lines only
// accumulate, so each description needs a fresh object.
class Descritor {
public:
    explicit Descritor(const CorDaCaixa& corDaCaixa) : corDaCaixa_(corDaCaixa) {}

    // Adds the line of w before those of its children, so a reader always meets a parent first.
    // The first matching kind decides the fields, and descer stays false for controls whose inner
    // widgets Qt makes itself.
    void widget(const QWidget* w, int profundidade, const QMainWindow& janela)
    {
        QStringList campos{QString::number(profundidade)};
        bool descer = false;
        // Asked for every widget, but the answer counts only when none of the Qt kinds below
        // matches.
        const std::optional<QColor> cor = corDaCaixa_(w);
        if (w == &janela) {
            campos << u"janela"_s << u"t="_s + escapar(w->windowTitle())
                   << u"flags="_s + QString::number(w->windowFlags().toInt())
                   << u"g=%1,%2"_s.arg(w->width()).arg(w->height());
            descer = true;
        } else if (const auto* m = qobject_cast<const QMenuBar*>(w)) {
            campos << u"menus"_s;
            for (const QAction* a : m->actions()) {
                if (a->menu()) {
                    // The menu's title goes first and its entries follow, as in
                    // menu=File|Open|Quit; construir takes the first item off as the title.
                    QStringList itens{a->text()};
                    for (const QAction* b : a->menu()->actions())
                        itens << b->text();
                    campos << u"menu="_s + lista(itens);
                } else {
                    campos << u"acao="_s + escapar(a->text());
                }
            }
        } else if (const auto* c = qobject_cast<const QComboBox*>(w)) {
            QStringList itens;
            for (int i = 0; i < c->count(); ++i)
                itens << c->itemText(i);
            campos << u"combo"_s << u"editavel="_s + QString::number(c->isEditable())
                   << u"ins="_s + QString::number(c->insertPolicy()) << u"itens="_s + lista(itens)
                   << u"i="_s + QString::number(c->currentIndex()) << u"t="_s + escapar(c->currentText());
            // The drop-down list, if the start-up made it (without making it here).
            if (const auto* v = c->findChild<const QAbstractItemView*>())
                campos << u"vp="_s + diferencasDePaleta(v);
        } else if (const auto* l = qobject_cast<const QListView*>(w)) {
            campos << u"lista"_s << u"linhas="_s + lista(itensDoModelo(l->model()))
                   << u"uni="_s + QString::number(l->uniformItemSizes())
                   << u"sel="_s + QString::number(l->selectionMode())
                   << u"ed="_s + QString::number(l->editTriggers().toInt())
                   << u"hb="_s + QString::number(l->horizontalScrollBarPolicy())
                   << u"vb="_s + QString::number(l->verticalScrollBarPolicy());
        } else if (const auto* g = qobject_cast<const QGroupBox*>(w)) {
            campos << u"moldura"_s << u"t="_s + escapar(g->title());
            descer = true;
        } else if (const auto* k = qobject_cast<const QCheckBox*>(w)) {
            campos << u"marcar"_s << u"t="_s + escapar(k->text()) << u"marcado="_s + QString::number(k->isChecked());
        } else if (const auto* b = qobject_cast<const QPushButton*>(w)) {
            campos << u"botao"_s << u"t="_s + escapar(b->text()) << u"ad="_s + QString::number(b->autoDefault())
                   << u"d="_s + QString::number(b->isDefault());
        } else if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
            campos << u"texto"_s << u"t="_s + escapar(e->text()) << u"max="_s + QString::number(e->maxLength());
        } else if (const auto* r = qobject_cast<const QLabel*>(w)) {
            campos << u"rotulo"_s << u"t="_s + escapar(r->text()) << u"al="_s + QString::number(r->alignment().toInt())
                   << u"quebra="_s + QString::number(r->wordWrap()) << u"tf="_s + QString::number(r->textFormat());
        } else if (cor) {
            campos << u"caixa"_s << u"cor="_s + cor->name(QColor::HexArgb);
        } else {
            // A kind not known here shows as a class the baseline does not build.
            campos << u"widget"_s << u"classe="_s + QString::fromLatin1(w->metaObject()->className());
            // The mark tells construir to hand this widget to setCentralWidget instead of placing
            // it by its geometry.
            if (w == janela.centralWidget())
                campos << u"central=1"_s;
            descer = true;
        }
        // The main window has already written its size, without a position. For the others, x and
        // y are relative to the parent.
        if (w != &janela)
            campos << u"g=%1,%2,%3,%4"_s.arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height());
        // isHidden, unlike a negated isVisible, stays false for a child that merely waits for its
        // window to be shown.
        if (w->isHidden() && w != &janela)
            campos << u"oculto=1"_s;
        // The attribute tests here and below pick out what was set on the widget itself. Inherited
        // fonts, directions and cursors are left out, as they come back through the parent.
        if (w->testAttribute(Qt::WA_SetFont))
            campos << u"f="_s + escapar(w->font().toString());
        if (const QString p = diferencasDePaleta(w); !p.isEmpty())
            campos << u"p="_s + p;
        if (w->autoFillBackground())
            campos << u"fundo=1"_s;
        if (w->testAttribute(Qt::WA_SetLayoutDirection))
            campos << u"dir="_s + QString::number(w->layoutDirection());
        if (w->testAttribute(Qt::WA_SetCursor))
            campos << u"cursor="_s + QString::number(w->cursor().shape());
        // A push button at depth 2 could give the parts 2, botao, t=OK, ad=1, d=0 and
        // g=10,20,80,24, with a tab between them.
        linhas_ << campos.join(u'\t');

        if (!descer)
            return;
        // children() also holds layouts and other plain objects, which the cast drops. Its order
        // is the stacking order, and construir creates the widgets in the same order.
        for (const QObject* o : w->children()) {
            const auto* filho = qobject_cast<const QWidget*>(o);
            if (filho && !filho->isWindow())
                widget(filho, profundidade + 1, janela);
        }
    }

    QString texto() const { return linhas_.join(u'\n') + u'\n'; }

private:
    // A reference, not a copy: the function must outlive this object.
    const CorDaCaixa& corDaCaixa_;
    QStringList linhas_;
};

// One parsed line. A depth of -1 marks the application's line, and the values are still escaped.
struct Linha {
    int profundidade = -1;
    QString tipo;
    // A list and not a map, because keys such as menu, acao and s may repeat and their order
    // matters.
    std::vector<std::pair<QString, QString>> campos;

    // Returns the first match, still escaped. A missing key and an empty value look the same here;
    // tem tells them apart.
    QString valor(const QString& chave) const
    {
        for (const auto& [k, v] : campos)
            if (k == chave)
                return v;
        return {};
    }
    bool tem(const QString& chave) const
    {
        for (const auto& c : campos)
            if (c.first == chave)
                return true;
        return false;
    }
    // A missing or non-numeric value gives 0.
    int inteiro(const QString& chave) const { return valor(chave).toInt(); }
};

std::optional<Linha> lerLinha(const QString& texto)
{
    // Splitting at raw tabs before any unescaping works because escapar leaves no tab inside a
    // value.
    const QStringList partes = texto.split(u'\t');
    if (partes.size() < 2)
        return std::nullopt;
    Linha l;
    bool ok = false;
    l.profundidade = partes[0].toInt(&ok);
    if (!ok)
        l.profundidade = -1;  // the application's line
    // A widget's line has its depth first, then the kind, then fields from part 2; the
    // application's line starts with the kind, so its fields begin at part 1.
    l.tipo = ok ? partes[1] : partes[0];
    for (qsizetype i = ok ? 2 : 1; i < partes.size(); ++i) {
        // Cuts at the first equals sign only, so t=a=b gives the key t and the value a=b. A part
        // without one makes the whole line unreadable.
        const qsizetype igual = partes[i].indexOf(u'=');
        if (igual < 0)
            return std::nullopt;
        l.campos.emplace_back(partes[i].left(igual), partes[i].mid(igual + 1));
    }
    return l;
}

QRect retangulo(const QString& texto)
{
    const QStringList p = texto.split(u',');
    return p.size() == 4 ? QRect(p[0].toInt(), p[1].toInt(), p[2].toInt(), p[3].toInt()) : QRect();
}

}  // namespace

QString descrever(const QMainWindow& janela, const CorDaCaixa& corDaCaixa)
{
    QStringList aplicacao{u"aplicacao"_s, u"f="_s + escapar(QApplication::font().toString())};
    // The family comes first and its substitutes follow; construir relies on that order.
    for (const QString& familia : QFont::substitutions())
        aplicacao << u"s="_s + lista(QStringList{familia} + QFont::substitutes(familia));
    Descritor d(corDaCaixa);
    // The window is passed both as the widget to start from and as the reference against which the
    // walk recognises the main window and its central widget.
    d.widget(&janela, 0, janela);
    return aplicacao.join(u'\t') + u'\n' + d.texto();
}

// Works line by line and stops at the first one it cannot use. What earlier lines set or built
// then stays in janela and in the application. erro may be null.
bool construir(const QString& descricao, QMainWindow& janela, const NovaCaixa& novaCaixa, QString* erro)
{
    std::vector<QWidget*> pais;
    int numero = 0;
    for (const QString& texto : descricao.split(u'\n', Qt::SkipEmptyParts)) {
        ++numero;
        const std::optional<Linha> lida = lerLinha(texto);
        // A line may be at most one level deeper than the one before. With the window and one
        // child on the stack, pais has two entries, so depth 2 is accepted and 3 is refused.
        const bool semPai = lida && lida->profundidade > 0 && std::size_t(lida->profundidade) > pais.size();
        if (!lida || semPai) {
            if (erro)
                *erro = u"line %1 cannot be read: %2"_s.arg(numero).arg(texto.left(80));
            return false;
        }
        const Linha& l = *lida;
        if (l.profundidade < 0) {
            for (const auto& [k, v] : l.campos) {
                if (k == u"f"_s) {
                    QFont fonte;
                    fonte.fromString(dividir(v, u'|').value(0));
                    QApplication::setFont(fonte);
                } else if (k == u"s"_s) {
                    QStringList s = dividir(v, u'|');
                    const QString familia = s.takeFirst();
                    QFont::insertSubstitutions(familia, s);
                }
            }
            continue;
        }
        QWidget* pai = l.profundidade > 0 ? pais[std::size_t(l.profundidade - 1)] : nullptr;
        QWidget* w = nullptr;
        bool gerido = false;  // placed by the main window itself
        // Undoes the escapes of a single text. Its own bars are escaped, so the whole text lands
        // in the first part.
        const auto t = [&l](const QString& chave) { return dividir(l.valor(chave), u'|').value(0); };
        if (l.tipo == u"janela"_s) {
            w = &janela;
            janela.setWindowTitle(t(u"t"_s));
            // Changing the flags hides a window that is already shown, and construir does not show
            // it again.
            janela.setWindowFlags(Qt::WindowFlags::fromInt(l.inteiro(u"flags"_s)));
            const QStringList g = l.valor(u"g"_s).split(u',');
            janela.resize(g.value(0).toInt(), g.value(1).toInt());
            gerido = true;
        } else if (l.tipo == u"menus"_s) {
            // menuBar() creates the bar on first use and janela owns it, so pai plays no part
            // here.
            QMenuBar* barra = janela.menuBar();
            for (const auto& [k, v] : l.campos) {
                QStringList itens = dividir(v, u'|');
                if (k == u"menu"_s) {
                    QMenu* menu = barra->addMenu(itens.takeFirst());
                    for (const QString& acao : itens)
                        menu->addAction(acao);
                } else if (k == u"acao"_s) {
                    barra->addAction(itens.value(0));
                }
            }
            w = barra;
            gerido = true;
        } else if (l.tipo == u"widget"_s) {
            // classe is not read: a plain QWidget stands in, and when described again it gives
            // classe=QWidget.
            w = new QWidget(pai);
            if (l.tem(u"central"_s)) {
                janela.setCentralWidget(w);
                gerido = true;
            }
        } else if (l.tipo == u"combo"_s) {
            auto* c = new QComboBox(pai);
            c->setEditable(l.inteiro(u"editavel"_s) != 0);
            c->setInsertPolicy(QComboBox::InsertPolicy(l.inteiro(u"ins"_s)));
            c->addItems(dividir(l.valor(u"itens"_s), u'|'));
            // The items must be in place before an index can select one of them.
            c->setCurrentIndex(l.inteiro(u"i"_s));
            // Comes after setCurrentIndex, which overwrites the edit field; the typed text may
            // differ from every item.
            if (c->isEditable())
                c->setEditText(t(u"t"_s));
            // view() creates the drop-down list, so it is called only when the description has a
            // palette for one.
            if (l.tem(u"vp"_s))
                aplicarDiferencas(c->view(), l.valor(u"vp"_s));
            w = c;
        } else if (l.tipo == u"lista"_s) {
            auto* v = new QListView(pai);
            const QString linhas = l.valor(u"linhas"_s);
            // dividir would turn an empty value into one blank row, so that case gives an empty
            // model. The view is made the model's parent because setModel does not take ownership.
            v->setModel(new QStringListModel(linhas.isEmpty() ? QStringList() : dividir(linhas, u'|'), v));
            v->setUniformItemSizes(l.inteiro(u"uni"_s) != 0);
            v->setSelectionMode(QAbstractItemView::SelectionMode(l.inteiro(u"sel"_s)));
            v->setEditTriggers(QAbstractItemView::EditTriggers::fromInt(l.inteiro(u"ed"_s)));
            v->setHorizontalScrollBarPolicy(Qt::ScrollBarPolicy(l.inteiro(u"hb"_s)));
            v->setVerticalScrollBarPolicy(Qt::ScrollBarPolicy(l.inteiro(u"vb"_s)));
            w = v;
        } else if (l.tipo == u"moldura"_s) {
            w = new QGroupBox(t(u"t"_s), pai);
        } else if (l.tipo == u"marcar"_s) {
            auto* k = new QCheckBox(t(u"t"_s), pai);
            k->setChecked(l.inteiro(u"marcado"_s) != 0);
            w = k;
        } else if (l.tipo == u"botao"_s) {
            auto* b = new QPushButton(t(u"t"_s), pai);
            b->setAutoDefault(l.inteiro(u"ad"_s) != 0);
            b->setDefault(l.inteiro(u"d"_s) != 0);
            w = b;
        } else if (l.tipo == u"texto"_s) {
            auto* e = new QLineEdit(pai);
            // The limit goes first, since setText cuts the text to the limit in force at that
            // moment.
            e->setMaxLength(l.inteiro(u"max"_s));
            e->setText(t(u"t"_s));
            w = e;
        } else if (l.tipo == u"rotulo"_s) {
            auto* r = new QLabel(pai);
            r->setTextFormat(Qt::TextFormat(l.inteiro(u"tf"_s)));
            r->setAlignment(Qt::Alignment::fromInt(l.inteiro(u"al"_s)));
            r->setWordWrap(l.inteiro(u"quebra"_s) != 0);
            r->setText(t(u"t"_s));
            w = r;
        } else if (l.tipo == u"caixa"_s) {
            // novaCaixa must return a real widget that is a child of pai; the steps below use it
            // at once.
            w = novaCaixa(pai, QColor::fromString(l.valor(u"cor"_s)));
        } else {
            if (erro)
                *erro = u"line %1: unknown kind %2"_s.arg(numero).arg(l.tipo);
            return false;
        }

        // No layouts are built, so each widget is placed by its recorded rectangle, except those
        // the main window arranges itself.
        if (!gerido)
            w->setGeometry(retangulo(l.valor(u"g"_s)));
        if (l.tem(u"f"_s)) {
            QFont fonte;
            fonte.fromString(t(u"f"_s));
            w->setFont(fonte);
        }
        if (l.tem(u"p"_s))
            aplicarDiferencas(w, l.valor(u"p"_s));
        if (l.tem(u"fundo"_s))
            w->setAutoFillBackground(true);
        if (l.tem(u"dir"_s))
            w->setLayoutDirection(Qt::LayoutDirection(l.inteiro(u"dir"_s)));
        if (l.tem(u"cursor"_s))
            w->setCursor(Qt::CursorShape(l.inteiro(u"cursor"_s)));
        if (l.tem(u"oculto"_s))
            w->hide();
        // Drops the previous widget at this depth and everything below it, then adds w. With
        // window, A and B on the stack, a line at depth 1 leaves the window alone and pushes the
        // new widget as the parent for depth 2. The check above ensures that resize never adds
        // null entries.
        pais.resize(std::size_t(l.profundidade));
        pais.push_back(w);
    }
    // Still empty when the text held no widget line at all.
    if (pais.empty()) {
        if (erro)
            *erro = u"no main window in the description"_s;
        return false;
    }
    return true;
}

}  // namespace arvore
