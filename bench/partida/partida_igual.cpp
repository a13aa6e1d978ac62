// The baseline: a bare Qt program that builds the widget tree that the
// program showed after its start-up (the description partida_quinvara wrote:
// the same kinds, order, geometry, texts, fonts and colours), without the
// program's logic, libcurl or the request, up to the first frame.
//
//   partida_igual ARQ [--marca FD] [--descrever ARQ2]
#include "bench/partida/arvore.h"
#include "bench/partida/gravar.h"
#include "bench/partida/primeiro_quadro.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QPainter>

namespace {

// A colour box painted as the program paints one: the colour and a grey edge.
class Caixa final : public QWidget {
public:
    Caixa(QWidget* pai, QColor cor) : QWidget(pai), cor_(cor) {}
    QColor cor() const { return cor_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter pintor(this);
        pintor.fillRect(rect(), cor_);
        pintor.setPen(QColor(0x80, 0x80, 0x80));
        pintor.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    QColor cor_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    QApplication aplicacao(argc, argv);
    QFile arquivo(QString::fromLocal8Bit(argv[1]));
    if (!arquivo.open(QIODevice::ReadOnly))
        return 2;
    QMainWindow janela;
    QString erro;
    const auto novaCaixa = [](QWidget* pai, QColor cor) -> QWidget* { return new Caixa(pai, cor); };
    if (!arvore::construir(QString::fromUtf8(arquivo.readAll()), janela, novaCaixa, &erro)) {
        std::fprintf(stderr, "%s\n", qPrintable(erro));
        return 2;
    }
    janela.show();
    const char* descrever = valorDaOpcao(argc, argv, "--descrever");
    new PrimeiroQuadro(janela.windowHandle(), descritorDeMarca(argc, argv), [&janela, descrever] {
        const auto cor = [](const QWidget* w) -> std::optional<QColor> {
            const auto* c = dynamic_cast<const Caixa*>(w);
            return c ? std::optional(c->cor()) : std::nullopt;
        };
        if (descrever && !gravarDescricao(descrever, arvore::descrever(janela, cor)))
            ::_exit(4);
    });
    return QApplication::exec();
}
