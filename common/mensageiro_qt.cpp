#include "common/mensageiro_qt.h"

#include <QApplication>
#include <QCursor>
#include <QList>
#include <QMessageBox>
#include <QPushButton>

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

}  // namespace

void MensageiroQt::informar(const QString& texto)
{
    const CursorNormal cursor;
    QMessageBox caixa(QMessageBox::NoIcon, u"Quinvara"_s, texto, QMessageBox::NoButton, donoAtual());
    // Texts from the server or the system are shown as they are, not as markup.
    caixa.setTextFormat(Qt::PlainText);
    caixa.addButton(u"OK"_s, QMessageBox::AcceptRole);
    caixa.exec();
}

bool MensageiroQt::perguntar(const QString& texto)
{
    const CursorNormal cursor;
    QMessageBox caixa(QMessageBox::NoIcon, u"Quinvara"_s, texto, QMessageBox::NoButton, donoAtual());
    caixa.setTextFormat(Qt::PlainText);
    QPushButton* sim = caixa.addButton(u"Sim"_s, QMessageBox::YesRole);
    caixa.addButton(u"Não"_s, QMessageBox::NoRole);
    caixa.setDefaultButton(sim);
    caixa.exec();
    return caixa.clickedButton() == sim;
}
