#include "common/mensageiro_qt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

QWidget* donoAtual()
{
    // Modal to whatever window is in front; without one (start-up) the box stands alone.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

}  // namespace

void MensageiroQt::informar(const QString& texto)
{
    QMessageBox caixa(QMessageBox::NoIcon, u"Quinvara"_s, texto, QMessageBox::NoButton, donoAtual());
    caixa.addButton(u"OK"_s, QMessageBox::AcceptRole);
    caixa.exec();
}

bool MensageiroQt::perguntar(const QString& texto)
{
    QMessageBox caixa(QMessageBox::NoIcon, u"Quinvara"_s, texto, QMessageBox::NoButton, donoAtual());
    QPushButton* sim = caixa.addButton(u"Sim"_s, QMessageBox::YesRole);
    caixa.addButton(u"Não"_s, QMessageBox::NoRole);
    caixa.setDefaultButton(sim);
    caixa.exec();
    return caixa.clickedButton() == sim;
}
