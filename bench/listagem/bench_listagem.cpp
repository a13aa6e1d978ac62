// Listing a large answer into the result list, beside the plainest way of
// doing the same with Qt: split at CR LF and hand the lines to a
// QStringListModel shown in a QListView.
#include "common/lista_texto.h"
#include "search/listagem.h"

#include <QApplication>
#include <QListView>
#include <QStringListModel>

#include <benchmark/benchmark.h>

#include <malloc.h>

using namespace Qt::StringLiterals;

namespace {

QString respostaGrande(int linhas)
{
    QString texto;
    texto.reserve(qsizetype(linhas) * 82);
    for (int i = 0; i < linhas; ++i) {
        QString linha = u"Loteria Boa Sorte - Sao Paulo/SP - 3 duplos 2 triplos - R$ 12,50 - 40 cotas;"_s
                        + QString::number(100000 + i);
        texto += linha.left(80) + u"\r\n"_s;
    }
    return texto;
}

const QString& resposta(int linhas)
{
    static QString texto;
    static int feitas = 0;
    if (feitas != linhas) {
        texto = respostaGrande(linhas);
        feitas = linhas;
    }
    return texto;
}

void listarNaLista(benchmark::State& estado)
{
    const QString& texto = resposta(int(estado.range(0)));
    ListaTexto lista;
    lista.resize(800, 400);
    lista.show();
    for (auto _ : estado) {
        lista.limpar();
        Listagem l = listarResultados(texto);
        lista.definirLinhas(std::move(l.linhas));
        QApplication::processEvents();
        benchmark::DoNotOptimize(lista.quantidade());
    }
    // Memory the listed lines hold, against their UTF-16 size.
    lista.limpar();
    const size_t antes = mallinfo2().uordblks;
    lista.definirLinhas(listarResultados(texto).linhas);
    const size_t depois = mallinfo2().uordblks;
    const double utf16 = double(texto.size() - 2 * estado.range(0)) * 2;
    estado.counters["bytes_por_linha"] = double(depois - antes) / double(estado.range(0));
    estado.counters["vezes_utf16"] = double(depois - antes) / utf16;
}

void listarReferencia(benchmark::State& estado)
{
    const QString& texto = resposta(int(estado.range(0)));
    QStringListModel modelo;
    QListView vista;
    vista.setModel(&modelo);
    vista.setUniformItemSizes(true);
    vista.resize(800, 400);
    vista.show();
    for (auto _ : estado) {
        modelo.setStringList({});
        QStringList linhas = texto.split(u"\r\n"_s);
        linhas.removeLast();
        modelo.setStringList(linhas);
        QApplication::processEvents();
        benchmark::DoNotOptimize(modelo.rowCount());
    }
}

BENCHMARK(listarNaLista)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(listarReferencia)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacao(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
