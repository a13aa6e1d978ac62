// The program's start-up exactly as app/main.cpp runs it, against the given
// server and folder, up to the first frame of its main window.
//
//   partida_quinvara BASE PASTA [--marca FD] [--descrever ARQ]
//   (BASE: "http://127.0.0.1:PORT"; PASTA holds cores.bin; ARQ receives the
//   description of the window's widget tree, for the baseline to rebuild)
#include "app/form1.h"
#include "app/programa.h"
#include "bench/partida/arvore.h"
#include "bench/partida/gravar.h"
#include "bench/partida/primeiro_quadro.h"
#include "common/caixa_cor.h"

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const QString base = QString::fromLocal8Bit(argv[1]);
    const QString pasta = QString::fromLocal8Bit(argv[2]);
    const int marca = descritorDeMarca(argc, argv);
    const char* descrever = valorDaOpcao(argc, argv, "--descrever");
    const auto ajustar = [&](Servicos& servicos) {
        servicos.enderecoServidor = base;
        servicos.pastaExecutavel = pasta;
    };
    const auto mostrada = [&](Form1& janela) {
        new PrimeiroQuadro(janela.windowHandle(), marca, [&janela, descrever] {
            if (!descrever)
                return;
            const auto cor = [](const QWidget* w) -> std::optional<QColor> {
                const auto* c = qobject_cast<const CaixaCor*>(w);
                return c ? std::optional(QColor(vermelho(c->cor()), verde(c->cor()), azul(c->cor()))) : std::nullopt;
            };
            if (!gravarDescricao(descrever, arvore::descrever(janela, cor)))
                ::_exit(4);
        });
    };
    return executar(argc, argv, ajustar, mostrada);
}
