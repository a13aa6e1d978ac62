#include "theme/seletor_cor.h"

#include <QApplication>
#include <QColorDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the real dialog and acts on it once it is open.
Cor escolherComDialogo(QWidget* dona, Cor inicial, const std::function<void(QColorDialog*)>& acao,
                       QColorDialog** aberto = nullptr)
{
    QObject contexto;
    QTimer::singleShot(0, &contexto, [&] {
        auto* dialogo = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (aberto)
            *aberto = dialogo;
        if (!dialogo) {
            if (QWidget* outro = QApplication::activeModalWidget())
                outro->close();
            return;
        }
        acao(dialogo);
    });
    SeletorCorQt seletor;
    return seletor.escolherCor(dona, false, inicial);
}

TEST(SeletorCorQt, ComecaNaCorDaAmostraComCoresPersonalizadasPretas)
{
    QWidget dona;
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, QColor(Qt::red));

    struct Visto {
        QColor inicial;
        QList<QColor> personalizadas;
        QWidget* pai = nullptr;
        bool semBotoes = true;
    } visto;
    QColorDialog* aberto = nullptr;
    const Cor escolhida = escolherComDialogo(
        &dona, 0x00336699,
        [&](QColorDialog* d) {
            visto.inicial = d->currentColor();
            for (int i = 0; i < QColorDialog::customCount(); ++i)
                visto.personalizadas << QColorDialog::customColor(i);
            visto.pai = d->parentWidget();
            visto.semBotoes = d->testOption(QColorDialog::NoButtons);
            d->setCurrentColor(QColor(0x10, 0x20, 0x30));
            d->accept();
        },
        &aberto);

    ASSERT_NE(aberto, nullptr);
    EXPECT_EQ(QColorDialog::customCount(), 16);
    EXPECT_EQ(visto.inicial, QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(visto.personalizadas, QList<QColor>(16, QColor(Qt::black)));
    EXPECT_EQ(visto.pai, &dona);
    EXPECT_FALSE(visto.semBotoes);
    EXPECT_EQ(escolhida, 0x00302010);
}

TEST(SeletorCorQt, CancelarDevolveMenosUm)
{
    QWidget dona;
    QColor inicial;
    EXPECT_EQ(escolherComDialogo(&dona, 0,
                                 [&](QColorDialog* d) {
                                     inicial = d->currentColor();
                                     d->reject();
                                 }),
              -1);
    EXPECT_EQ(inicial, QColor(Qt::black));
}

}  // namespace
