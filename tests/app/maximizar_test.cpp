// A maximise asked of the main window, as Qt's own title bar asks it on
// Wayland when its maximise button is clicked (the window has none of its
// own, but the title bar draws one whatever the window's flags): the window
// goes back to its size, and its layout with it.
#include "tests/app/janela_teste.h"
#include "tests/app/vista_apoio.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

TEST(Maximizar, OPedidoDeMaximizarDeixaAJanelaComoEstava)
{
    JanelaTeste t;
    ASSERT_TRUE(t.iniciar());
    Form1& j = *t.janela;
    ASSERT_TRUE(mostrarEEsperar(&j));
    const QSize antes = j.size();
    const int topo = j.Label1[13]->y();
    // Seen by the window, however briefly.
    class Vigia final : public QObject {
    public:
        using QObject::QObject;
        bool visto = false;
        bool eventFilter(QObject* objeto, QEvent* evento) override
        {
            if (evento->type() == QEvent::WindowStateChange)
                visto = visto || (static_cast<QWidget*>(objeto)->windowState() & Qt::WindowMaximized);
            return false;
        }
    } vigia;
    j.installEventFilter(&vigia);
    j.windowHandle()->setWindowStates(j.windowHandle()->windowStates() ^ Qt::WindowMaximized);
    QElapsedTimer relogio;
    relogio.start();
    while (
        relogio.elapsed() < 5000
        && !(vigia.visto && !(j.windowState() & Qt::WindowMaximized) && j.size() == antes && j.Label1[13]->y() == topo))
        QTest::qWait(5);
    const bool visto = vigia.visto;
    EXPECT_TRUE(visto) << "the platform never maximised the window: nothing was tried";
    EXPECT_FALSE(j.windowState() & Qt::WindowMaximized) << "the window stays maximised";
    EXPECT_EQ(j.size(), antes) << "the window must go back to its size";
    EXPECT_EQ(j.Label1[13]->y(), topo) << "and its layout with it";
}

}  // namespace
