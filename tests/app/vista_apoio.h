#pragma once

#include "common/cor.h"
// Every test that compares texts prints them alike (one printer per program).
#include "tests/common/impressao_qt.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <ostream>
#include <utility>

class QAction;
class QMainWindow;
class QMenu;
class QWidget;

// A cores.bin of the test's own: the five colours (secos, pelo menos, contra,
// textos, fundo), the automatic-text switch and "2 cliques pra abrir".
void gravarCores(const QString& pasta, const std::array<Cor, 5>& cores, std::int16_t automatico = 0,
                 std::int16_t doisCliques = 0);

inline void PrintTo(const QColor& cor, std::ostream* saida)
{
    *saida << cor.name().toStdString();
}

inline QColor qcor(Cor cor)
{
    return QColor(vermelho(cor), verde(cor), azul(cor));
}

// Shows the window, waits until the platform has it on screen at its size
// and every pending paint has been done.
bool mostrarEEsperar(QWidget* janela);

// Resizes the window so that its outer size (frame included) is `externo`
// pixels, and waits for the layout that follows.
bool redimensionarExterno(QWidget* janela, QSize externo);

// The surface the window has really been painted into (the offscreen
// platform's backing store). Unlike grab(), it shows only what the program
// painted, not what its widgets would paint now.
const QImage* superficiePintada(QWidget* janela);
// A deep copy of that surface; safe from another thread while the interface
// thread is blocked, since it never touches the image's sharing count.
QImage copiarSuperficie(const QImage* superficie);

// How many pixels of `imagem` inside `area` are `cor`, each channel within
// `tolerancia` (letters are smoothed into their background).
int contarPixels(const QImage& imagem, const QRect& area, const QColor& cor, int tolerancia = 0);

// The first and last columns of `area` where some pixel differs from `fundo`
// by more than `tolerancia` in a channel, relative to the area's left edge;
// {-1, -1} when nothing is drawn there.
std::pair<int, int> colunasComTinta(const QImage& imagem, const QRect& area, const QColor& fundo, int tolerancia = 64);

// Where `w` stands on its window's surface.
QRect areaNaJanela(const QWidget* w);

// Opens `menu` on the window's menu bar and clicks `entrada`, as the player does.
// False when the menu did not open.
bool escolherNoMenu(QMainWindow* janela, QMenu* menu, QAction* entrada);
// Clicks an entry that stands on the bar itself.
void clicarNaBarra(QMainWindow* janela, QAction* entrada);
