// Listing a large answer into the result list, beside the plainest way of
// doing the same with Qt: split at CR LF and hand the lines to a
// QStringListModel shown in a QListView. Both run in the same process, in
// alternating order, and the ratio of their medians is what counts.
//
//   bench_listagem [linhas] [rodadas] [so=nossa|referencia]
//
// "so=" runs one side only, for callgrind.
#include "common/lista_texto.h"
#include "search/listagem.h"

#include "bench/comum/medidas.h"

#include <QApplication>
#include <QListView>
#include <QStringListModel>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QString respostaGrande(int linhas)
{
    QString texto;
    texto.reserve(qsizetype(linhas) * 82);
    for (int i = 0; i < linhas; ++i) {
        const QString linha = u"Loteria Boa Sorte - Sao Paulo/SP - 3 duplos 2 triplos - R$ 12,50 - 40 cotas;"_s
                              + QString::number(100000 + i);
        texto += linha.left(80) + u"\r\n"_s;
    }
    return texto;
}

// Heap in use, the large blocks that malloc maps on their own included.
std::size_t heapEmUso()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// One listing into a list that is shown, until the view has laid it out.
struct Lado {
    std::function<void()> limpar;
    std::function<void()> listar;
    std::function<int()> quantidade;
};

double medirMs(const Lado& lado)
{
    lado.limpar();
    QApplication::processEvents();
    const auto inicio = std::chrono::steady_clock::now();
    lado.listar();
    QApplication::processEvents();
    const auto fim = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(fim - inicio).count();
}

double bytesPorLinha(const Lado& lado, int linhas)
{
    lado.limpar();
    QApplication::processEvents();
    const std::size_t antes = heapEmUso();
    lado.listar();
    QApplication::processEvents();
    return double(heapEmUso() - antes) / linhas;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacao(argc, argv);
    const int linhas = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int rodadas = argc > 2 ? std::atoi(argv[2]) : 15;
    const char* so = argc > 3 && std::strncmp(argv[3], "so=", 3) == 0 ? argv[3] + 3 : "";

    const QString texto = respostaGrande(linhas);

    ListaTexto lista;
    lista.resize(800, 400);
    lista.show();
    const Lado nossa{[&] { lista.limpar(); },
                     [&] {
                         Listagem l = listarResultados(texto);
                         lista.definirLinhas(std::move(l.linhas));
                     },
                     [&] { return lista.quantidade(); }};

    QStringListModel modelo;
    QListView vista;
    vista.setModel(&modelo);
    vista.setUniformItemSizes(true);
    vista.resize(800, 400);
    vista.show();
    const Lado referencia{[&] { modelo.setStringList({}); },
                          [&] {
                              QStringList l = texto.split(u"\r\n"_s);
                              l.removeLast();
                              modelo.setStringList(l);
                          },
                          [&] { return modelo.rowCount(); }};

    if (std::strcmp(so, "nossa") == 0 || std::strcmp(so, "referencia") == 0) {
        const Lado& lado = std::strcmp(so, "nossa") == 0 ? nossa : referencia;
        for (int r = 0; r < rodadas; ++r)
            medirMs(lado);
        return lado.quantidade() == linhas ? 0 : 1;
    }

    std::vector<double> tempoNossa, tempoReferencia;
    medirMs(nossa);  // warm-up of both, so neither pays the first touch of the heap
    medirMs(referencia);
    for (int r = 0; r < rodadas; ++r) {
        if (r % 2 == 0) {
            tempoNossa.push_back(medirMs(nossa));
            tempoReferencia.push_back(medirMs(referencia));
        } else {
            tempoReferencia.push_back(medirMs(referencia));
            tempoNossa.push_back(medirMs(nossa));
        }
    }
    if (nossa.quantidade() != linhas || referencia.quantidade() != linhas) {
        std::fprintf(stderr, "listed %d and %d lines, not %d\n", nossa.quantidade(), referencia.quantidade(), linhas);
        return 1;
    }
    referencia.limpar();
    const double memNossa = bytesPorLinha(nossa, linhas);
    nossa.limpar();
    const double memReferencia = bytesPorLinha(referencia, linhas);
    const double utf16 = double(texto.size() - 2 * qsizetype(linhas)) * 2 / linhas;

    const double mNossa = bench::mediana(tempoNossa);
    const double mReferencia = bench::mediana(tempoReferencia);
    const double minNossa = *std::min_element(tempoNossa.begin(), tempoNossa.end());
    const double minReferencia = *std::min_element(tempoReferencia.begin(), tempoReferencia.end());
    std::printf("listing %d lines of %.0f characters, %d rounds in alternating order\n", linhas, utf16 / 2, rodadas);
    std::printf("  ListaTexto + listarResultados   min %8.1f / median %8.1f ms   %6.1f bytes/line\n", minNossa, mNossa,
                memNossa);
    std::printf("  split + QStringListModel        min %8.1f / median %8.1f ms   %6.1f bytes/line\n", minReferencia,
                mReferencia, memReferencia);
    std::printf("time ratio   min %.2f / median %.2f  (target <= 1.20)\n", minNossa / minReferencia,
                mNossa / mReferencia);
    std::printf("memory ratio %.2f x the lines' UTF-16 size  (target <= 3.00)\n", memNossa / utf16);
    return 0;
}
