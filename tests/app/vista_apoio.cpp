#include "tests/app/vista_apoio.h"

#include <QApplication>
#include <QBackingStore>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>
#include <QtEndian>

#include <cstdlib>
#include <cstring>

void gravarCores(const QString& pasta, const std::array<Cor, 5>& cores, std::int16_t automatico,
                 std::int16_t doisCliques)
{
    QByteArray bytes(24, '\0');
    for (std::size_t i = 0; i < cores.size(); ++i)
        qToLittleEndian<std::int32_t>(cores[i], bytes.data() + 4 * i);
    qToLittleEndian<std::int16_t>(automatico, bytes.data() + 20);
    qToLittleEndian<std::int16_t>(doisCliques, bytes.data() + 22);
    QFile arquivo(QDir(pasta).filePath(QStringLiteral("cores.bin")));
    if (arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        arquivo.write(bytes);
}

bool mostrarEEsperar(QWidget* janela)
{
    janela->show();
    if (!QTest::qWaitForWindowExposed(janela))
        return false;
    QApplication::processEvents();
    return true;
}

bool redimensionarExterno(QWidget* janela, QSize externo)
{
    const QSize moldura = janela->frameGeometry().size() - janela->geometry().size();
    janela->resize(externo - moldura);
    for (int i = 0; i < 200 && janela->frameGeometry().size() != externo; ++i)
        QTest::qWait(5);
    QApplication::processEvents();
    return janela->frameGeometry().size() == externo;
}

const QImage* superficiePintada(QWidget* janela)
{
    QBackingStore* loja = janela->window()->backingStore();
    if (!loja || !loja->paintDevice() || loja->paintDevice()->devType() != QInternal::Image)
        return nullptr;
    return static_cast<const QImage*>(loja->paintDevice());
}

QImage copiarSuperficie(const QImage* superficie)
{
    if (!superficie)
        return {};
    QImage copia(superficie->size(), superficie->format());
    std::memcpy(copia.bits(), superficie->constBits(), std::size_t(superficie->sizeInBytes()));
    return copia;
}

int contarPixels(const QImage& imagem, const QRect& area, const QColor& cor, int tolerancia)
{
    int n = 0;
    const QRect r = area & imagem.rect();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = imagem.pixel(x, y);
            n += std::abs(qRed(p) - cor.red()) <= tolerancia && std::abs(qGreen(p) - cor.green()) <= tolerancia
                 && std::abs(qBlue(p) - cor.blue()) <= tolerancia;
        }
    }
    return n;
}

std::pair<int, int> colunasComTinta(const QImage& imagem, const QRect& area, const QColor& fundo, int tolerancia)
{
    std::pair<int, int> colunas{-1, -1};
    const QRect r = area & imagem.rect();
    for (int x = r.left(); x <= r.right(); ++x) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const QRgb p = imagem.pixel(x, y);
            if (std::abs(qRed(p) - fundo.red()) > tolerancia || std::abs(qGreen(p) - fundo.green()) > tolerancia
                || std::abs(qBlue(p) - fundo.blue()) > tolerancia) {
                if (colunas.first < 0)
                    colunas.first = x - area.left();
                colunas.second = x - area.left();
                break;
            }
        }
    }
    return colunas;
}

QRect areaNaJanela(const QWidget* w)
{
    return {w->mapTo(w->window(), QPoint(0, 0)), w->size()};
}

bool escolherNoMenu(QMainWindow* janela, QMenu* menu, QAction* entrada)
{
    QMenuBar* barra = janela->menuBar();
    QTest::mouseClick(barra, Qt::LeftButton, {}, barra->actionGeometry(menu->menuAction()).center());
    if (!QTest::qWaitForWindowExposed(menu))
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entrada).center());
    return true;
}

void clicarNaBarra(QMainWindow* janela, QAction* entrada)
{
    QMenuBar* barra = janela->menuBar();
    QTest::mouseClick(barra, Qt::LeftButton, {}, barra->actionGeometry(entrada).center());
}
