#include "common/mensageiro_qt.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>

using namespace Qt::StringLiterals;

namespace {

QWidget* donoAtual()
{
    // Modal to whatever window is in front. Right after another box has closed
    // no window may be active yet: the shown main window then owns it. Before
    // any window is shown (start-up) the box stands alone.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* ativa = QApplication::activeWindow())
        return ativa;
    for (QWidget* janela : QApplication::topLevelWidgets())
        if (janela->isVisible() && janela->inherits("QMainWindow"))
            return janela;
    return nullptr;
}

// A box raised while a request holds a busy cursor is shown with the normal
// one; the busy cursor comes back when the box is closed.
class CursorNormal final {
public:
    CursorNormal()
    {
        while (const QCursor* cursor = QApplication::overrideCursor()) {
            guardados_.prepend(*cursor);
            QApplication::restoreOverrideCursor();
        }
    }
    ~CursorNormal()
    {
        for (const QCursor& cursor : guardados_)
            QApplication::setOverrideCursor(cursor);
    }
    CursorNormal(const CursorNormal&) = delete;
    CursorNormal& operator=(const CursorNormal&) = delete;

private:
    QList<QCursor> guardados_;
};

// A box of the program's: its caption, no icon, the text as it is, a title
// bar with a close button only, and wide enough that a window manager can
// show the whole caption beside its buttons.
class Caixa final : public QMessageBox {
public:
    explicit Caixa(const QString& texto)
        : QMessageBox(QMessageBox::NoIcon, u"Quinvara"_s, texto, QMessageBox::NoButton, donoAtual()),
          dono_(parentWidget())
    {
        // Texts from the server or the system are shown as they are, not as markup.
        setTextFormat(Qt::PlainText);
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        if (auto* grade = qobject_cast<QGridLayout*>(layout()))
            grade->addItem(new QSpacerItem(larguraMinima(), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                           grade->rowCount(), 0, 1, grade->columnCount());
    }

    int mostrar()
    {
        const CursorNormal cursor;
        const int resposta = exec();
        // The window manager may leave the closed box named active: the keys
        // go back to the window that owned it.
        if (dono_ && dono_->isVisible())
            dono_->activateWindow();
        return resposta;
    }

protected:
    // Some window managers (openbox) keep a minimise button on every dialog
    // whatever the window asks for; a box minimised would leave its owner
    // waiting with nothing to answer, so it comes straight back.
    void changeEvent(QEvent* evento) override
    {
        QMessageBox::changeEvent(evento);
        if (evento->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
            QMetaObject::invokeMethod(
                this,
                [this] {
                    setWindowState(windowState() & ~Qt::WindowMinimized);
                    activateWindow();
                },
                Qt::QueuedConnection);
    }

private:
    // The caption in a title font (bold, larger than the text's), and room for
    // the title bar's icon and close button and its margins.
    int larguraMinima() const
    {
        QFont fonte = font();
        fonte.setBold(true);
        fonte.setPointSizeF(fonte.pointSizeF() * 1.5);
        return QFontMetrics(fonte).horizontalAdvance(windowTitle()) + 6 * QFontMetrics(fonte).height();
    }

    QPointer<QWidget> dono_;
};

}  // namespace

void MensageiroQt::informar(const QString& texto)
{
    Caixa caixa(texto);
    caixa.addButton(u"OK"_s, QMessageBox::AcceptRole);
    caixa.mostrar();
}

bool MensageiroQt::perguntar(const QString& texto)
{
    Caixa caixa(texto);
    QPushButton* sim = caixa.addButton(u"Sim"_s, QMessageBox::YesRole);
    caixa.addButton(u"Não"_s, QMessageBox::NoRole);
    caixa.setDefaultButton(sim);
    caixa.mostrar();
    return caixa.clickedButton() == sim;
}
