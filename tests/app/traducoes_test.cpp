// Qt's own windows and menus speak the program's language.
#include "tests/app/janela_teste.h"
#include "tests/common/impressao_qt.h"

#include "app/traducoes.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Qt's texts as the player reads them: no access-key ampersands, no shortcut column.
QString legivel(QString texto)
{
    return texto.remove(u'&').section(u'\t', 0, 0);
}

class TraducoesQt : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A user whose system speaks English.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        traducao.reset(instalarTraducoesQt());
        ASSERT_NE(traducao, nullptr) << "Qt's Portuguese translations are not installed";
    }
    void TearDown() override
    {
        if (traducao)
            QCoreApplication::removeTranslator(traducao.get());
        QLocale::setDefault(QLocale::system());
    }
    std::unique_ptr<QTranslator> traducao;
};

TEST_F(TraducoesQt, TheColourDialogReadsInPortuguese)
{
    SeletorCorQt seletor;
    QString titulo;
    QStringList textos;
    quandoModalAbrir([&](QWidget* modal) {
        titulo = modal->windowTitle();
        for (const QLabel* r : modal->findChildren<QLabel*>())
            textos << legivel(r->text());
        for (const QPushButton* b : modal->findChildren<QPushButton*>())
            textos << legivel(b->text());
        modal->close();
    });
    EXPECT_EQ(seletor.escolherCor(nullptr, false, 0x00336699), -1);
    EXPECT_EQ(titulo, u"Selecionar cor"_s);
    QStringList esperados{u"Cores básicas"_s, u"Cores personalizadas"_s, u"Adicionar às cores personalizadas"_s,
                          u"Vermelho:"_s, u"Cancelar"_s};
    // Wayland lets no program read the screen, so Qt offers no screen picker there.
    if (QGuiApplication::platformName() != u"wayland"_s)
        esperados << u"Selecionar cor na tela"_s;
    for (const QString& esperado : esperados)
        EXPECT_TRUE(textos.contains(esperado))
            << esperado.toStdString() << " not in " << textos.join(u" | "_s).toStdString();
}

TEST_F(TraducoesQt, TheTextBoxMenuReadsInPortuguese)
{
    QLineEdit caixa;
    caixa.show();
    QContextMenuEvent evento(QContextMenuEvent::Mouse, QPoint(4, 4), caixa.mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(&caixa, &evento);
    QMenu* menu = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible())
            menu = m;
    }
    ASSERT_NE(menu, nullptr);
    QStringList itens;
    for (const QAction* a : menu->actions()) {
        if (!a->isSeparator())
            itens << legivel(a->text());
    }
    menu->close();
    EXPECT_EQ(itens, (QStringList{u"Desfazer"_s, u"Refazer"_s, u"Recortar"_s, u"Copiar"_s, u"Colar"_s, u"Excluir"_s,
                                  u"Selecionar tudo"_s}));
}

}  // namespace
