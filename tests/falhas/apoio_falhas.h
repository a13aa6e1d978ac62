#pragma once

#include "tests/app/janela_teste.h"
#include "tests/common/impressao_qt.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <chrono>

// Short limits, so that a silent server fails in a fraction of a second, a
// slow one in a second and a half, and a huge answer after 8 MiB.
OpcoesTransporte opcoesCurtas();

// Canned answers of the fault tables.
ServidorBruto::Resposta resposta(int status, QByteArray corpo, QByteArray tipo = "text/plain; charset=utf-8");
ServidorBruto::Resposta muda();  // accepts, reads, then says nothing
// An answer past the 8 MiB limit, made as it is sent: 64 MiB with no
// Content-Length (short enough to arrive whole within the total limit, were
// the size not checked as it comes), or 1 GiB declared.
ServidorBruto::Resposta grandeSemTamanho();
ServidorBruto::Resposta enormeAnunciada();
// 2 KB every 100 ms for 3 s: never quiet for the idle limit, longer than the total one.
ServidorBruto::Resposta lentaMasConstante();

QByteArray lerArquivo(const QString& caminho);
void escreverArquivo(const QString& caminho, const QByteArray& conteudo);
QString caminhoCores(const JanelaTeste& t);

// What a fault must not take away: the marks, the result list and its count, cores.bin.
struct Retrato {
    std::array<Cor, 42> marcas{};
    std::array<Cor, 42> caixas{};  // the boxes on screen
    QStringList linhas;
    int selecionada = -1;
    QString rotulo;
    QByteArray cores;
    bool operator==(const Retrato&) const = default;
};
Retrato retratar(JanelaTeste& t);

// Closes every modal window that opens while it lives, keeping the lines that
// each secondary window showed.
class FecharModais final {
public:
    FecharModais();
    QList<QStringList> vistas;

private:
    QTimer timer_;
};
