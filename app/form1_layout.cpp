// Places the main window's controls from the proportional layout.
#include "app/form1.h"

#include "app/layout.h"
#include "common/caixa_cor.h"
#include "common/lista_texto.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>

namespace {

QRect pixels(const Ret& r, double tx, double ty)
{
    return {qRound(r.x / tx), qRound(r.y / ty), qRound(r.w / tx), qRound(r.h / ty)};
}

}  // namespace

Medidas Form1::medidas() const
{
    Medidas m;
    const double tx = 1440.0 / logicalDpiX();
    m.T = 1440.0 / logicalDpiY();
    m.W = frameGeometry().width() * tx;
    m.H = frameGeometry().height() * m.T;
    m.SW = area->width();
    m.SH = area->height();
    if (const QScreen* tela = screen())
        m.larguraTelaTwips = tela->geometry().width() * tx;
    return m;
}

// A control's place in its own unit: pixels on the window, twips in a frame.
QRect Form1::emPixels(const Retangulos& r, Controle c) const
{
    const Ret& ret = r[indice(c)];
    if (!tabelaFatores[indice(c)].naMoldura)
        return pixels(ret, 1, 1);
    return pixels(ret, 1440.0 / logicalDpiX(), 1440.0 / logicalDpiY());
}

void Form1::aplicarRetangulos(const Geometria& g)
{
    const auto daLinha = [](Controle c) {
        return c == Controle::Label1 || c == Controle::Label2 || c == Controle::Label3 || c == Controle::Label6
               || c == Controle::Picture1 || c == Controle::Picture2 || c == Controle::Picture3;
    };
    for (const LinhaFator& f : tabelaFatores) {
        if (!daLinha(f.controle))
            controleDaTabela(f.controle)->setGeometry(emPixels(g.controles, f.controle));
    }
    colocarLabel7SobALista();

    for (int i = 0; i < linhasConstruidas_; ++i) {
        const int topo = qRound(g.topoLinha[i]);
        // Row-number labels size themselves to their text; only row 0 moves sideways.
        const int esquerda = i == 0 ? emPixels(g.controles, Controle::Label3).x() : Label3[i]->x();
        Label3[i]->move(esquerda, topo);
        Label3[i]->setText(QString::number(i + 1));
        Label3[i]->adjustSize();
        const std::array<std::pair<Controle, QWidget*>, 6> linha{{
            {Controle::Label1, Label1[i]},
            {Controle::Label2, Label2[i]},
            {Controle::Label6, Label6[i]},
            {Controle::Picture3, Picture3[i]},
            {Controle::Picture2, Picture2[i]},
            {Controle::Picture1, Picture1[i]},
        }};
        for (const auto& [controle, widget] : linha) {
            const QRect modelo = emPixels(g.controles, controle);
            widget->setGeometry(modelo.x(), topo, modelo.width(), modelo.height());
        }
    }
}

void Form1::redimensionar()
{
    const Medidas m = medidas();
    const Retangulos r = aplicarFatores(m.W, m.H);
    for (const LinhaFator& f : tabelaFatores)
        controleDaTabela(f.controle)->setGeometry(emPixels(r, f.controle));
    Label3[0]->adjustSize();
}

QWidget* Form1::controleDaTabela(Controle c) const
{
    switch (c) {
    case Controle::Check2:
        return Check2;
    case Controle::Check1:
        return Check1;
    case Controle::Frame2:
        return Frame2;
    case Controle::Combo1:
        return Combo1;
    case Controle::Combo2:
        return Combo2;
    case Controle::Command1:
        return Command1;
    case Controle::Label5:
        return Label5;
    case Controle::Frame1:
        return Frame1;
    case Controle::Command2:
        return Command2;
    case Controle::Text2:
        return Text2;
    case Controle::Label9:
        return Label9;
    case Controle::Picture3:
        return Picture3[0];
    case Controle::Picture2:
        return Picture2[0];
    case Controle::Picture1:
        return Picture1[0];
    case Controle::List1:
        return List1;
    case Controle::Label11:
        return Label11;
    case Controle::Label10:
        return Label10;
    case Controle::Label7:
        return Label7;
    case Controle::Label6:
        return Label6[0];
    case Controle::Label4:
        return Label4;
    case Controle::Label3:
        return Label3[0];
    case Controle::Label2:
        return Label2[0];
    case Controle::Label1:
        return Label1[0];
    }
    return nullptr;
}

void Form1::layoutCompleto()
{
    const std::optional<Geometria> g = calcularLayout(medidas());
    if (!g)
        return;
    externoDoLayout_ = frameGeometry().size();
    aplicarRetangulos(*g);
}

void Form1::resizeEvent(QResizeEvent* evento)
{
    QMainWindow::resizeEvent(evento);
    lembrarNormal();
    layoutCompleto();
}

// The frame is known only once the window is shown, after the first layout,
// and the outer size then changes without a resize: under an X window
// manager a move follows; on Wayland, where the toolkit draws the title bar
// itself, nothing does, so the show looks again once it has been handled.
void Form1::moveEvent(QMoveEvent* evento)
{
    QMainWindow::moveEvent(evento);
    lembrarNormal();
    seguirQuadro();
}

void Form1::showEvent(QShowEvent* evento)
{
    QMainWindow::showEvent(evento);
    QMetaObject::invokeMethod(this, &Form1::seguirQuadro, Qt::QueuedConnection);
}

void Form1::seguirQuadro()
{
    caberNaTela();
    if (!externoDoLayout_.isEmpty() && frameGeometry().size() != externoDoLayout_)
        layoutCompleto();
}

// A screen too small for the window's first size (a scale factor of 1.5 on
// 1920 x 1080 pixels leaves 1280 x 720): the window fits the screen's
// available area, its frame included once the window manager has drawn it,
// and the proportional layout follows, as it does for any size. Where the
// window fits, nothing changes.
void Form1::caberNaTela()
{
    const QScreen* tela = screen();
    if (!tela)
        return;
    // At a fractional scale the frame's size is rounded in this window's
    // pixels: one pixel to spare keeps the screen's last one free of it.
    const int folga = devicePixelRatioF() == qRound(devicePixelRatioF()) ? 0 : 1;
    const QSize maximo = tela->availableGeometry().size() - (frameGeometry().size() - size()) - QSize(folga, folga);
    if (width() > maximo.width() || height() > maximo.height())
        resize(size().boundedTo(maximo));
}

// The window has no maximise button, but openbox draws one on every window
// it can move and resize whatever the window asks (it leaves the Motif
// hints' maximise out on purpose), and so does Qt's own title bar on
// Wayland. Their maximise is put back at once, to the place and size the
// window had: the toolkit's own notion of that size may already be the
// maximised one, whose resize comes before the news that it was a maximise.
void Form1::changeEvent(QEvent* evento)
{
    QMainWindow::changeEvent(evento);
    if (evento->type() != QEvent::WindowStateChange || !(windowState() & Qt::WindowMaximized))
        return;
    // On Wayland the compositor gives the size back itself, and a size of the
    // program's own before its answer would break the protocol.
    const bool porX11 = QGuiApplication::platformName() == QLatin1StringView("xcb");
    voltarAoNormal_ = porX11 && normal_.isValid();
    QMetaObject::invokeMethod(
        this,
        [this] {
            setWindowState(windowState() & ~Qt::WindowMaximized);
            if (voltarAoNormal_)
                setGeometry(normal_);
        },
        Qt::QueuedConnection);
}

// The place and size to go back to: any the window takes while it is not
// maximised and does not fill the screen as a maximise does. A refused
// maximise's resize that comes after the window was put back (the window
// manager's answers cross the program's) is undone too.
void Form1::lembrarNormal()
{
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QScreen* tela = screen();
    const QSize livre = tela ? tela->availableGeometry().size() : QSize();
    const bool enche = tela && (frameGeometry().width() >= livre.width() || frameGeometry().height() >= livre.height());
    if (voltarAoNormal_ && enche) {
        QMetaObject::invokeMethod(
            this, [this] { setGeometry(normal_); }, Qt::QueuedConnection);
        return;
    }
    voltarAoNormal_ = false;
    if (!enche)
        normal_ = geometry();
}

// While a row is built: the X box right after the left text, all at the row's top.
void Form1::posicionarLinhaConstruida(int i)
{
    Label2[i]->resize(Label1[i]->size());
    const int topo = i * Label1[i]->height();
    Label3[i]->move(Label3[i]->x(), topo);
    for (QWidget* w :
         std::initializer_list<QWidget*>{Label1[i], Label2[i], Label6[i], Picture1[i], Picture2[i], Picture3[i]})
        w->move(w->x(), topo);
    Picture2[i]->move(Label1[i]->x() + Label1[i]->width(), topo);
}

void Form1::primeiraColocacaoInferior()
{
    Combo2->move(Combo1->x(), Combo2->y());
    List1->move(List1->x(), Label4->y() - List1->height());
    Check1->move(Check1->x(), List1->y() - Check1->height());
    Check2->move(Check2->x(), Check1->y());
}

void Form1::colocacaoFinal()
{
    const Medidas m = medidas();
    Retangulos r{};
    const auto ler = [&r](Controle c, const QWidget* w) {
        r[indice(c)] = {double(w->x()), double(w->y()), double(w->width()), double(w->height())};
    };
    ler(Controle::List1, List1);
    ler(Controle::Check1, Check1);
    ler(Controle::Check2, Check2);
    ler(Controle::Label7, Label7);
    ler(Controle::Label4, Label4);
    ler(Controle::Label10, Label10);
    const QWidget* ultima = Label1[linhasTabuleiro - 1];
    posicionarAreaInferior(r, ultima->y(), ultima->height(), m);
    for (Controle c :
         {Controle::List1, Controle::Check1, Controle::Check2, Controle::Label7, Controle::Label4, Controle::Label10})
        controleDaTabela(c)->setGeometry(pixels(r[indice(c)], 1, 1));
    colocarLabel7SobALista();
}

// Right under the list's bottom edge as the list reports it.
void Form1::colocarLabel7SobALista()
{
    Label7->move(List1->x(), List1->y() + List1->height());
}
