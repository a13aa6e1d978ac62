#include "tests/falhas/apoio_falhas.h"

#include "common/caixa_cor.h"
#include "common/lista_texto.h"
#include "search/form2.h"

#include <QApplication>
#include <QFile>
#include <QLabel>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

OpcoesTransporte opcoesCurtas()
{
    OpcoesTransporte opcoes;
    opcoes.conexao = 1000ms;
    opcoes.ocioso = 300ms;
    opcoes.total = 1500ms;
    opcoes.tamanhoMaximo = 8 * 1024 * 1024;
    return opcoes;
}

QByteArray lerArquivo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void escreverArquivo(const QString& caminho, const QByteArray& conteudo)
{
    QFile f(caminho);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(conteudo);
}

QString caminhoCores(const JanelaTeste& t)
{
    return t.pasta.filePath(QStringLiteral("cores.bin"));
}

Retrato retratar(JanelaTeste& t)
{
    Form1& j = *t.janela;
    Retrato r;
    for (int i = 0; i < linhasTabuleiro; ++i) {
        const std::array<CaixaCor*, 3> caixas{j.Picture1[i], j.Picture2[i], j.Picture3[i]};
        for (int c = 0; c < 3; ++c) {
            r.marcas[std::size_t(3 * i + c)] = j.tabuleiro().cor(i, static_cast<Coluna>(c));
            r.caixas[std::size_t(3 * i + c)] = caixas[std::size_t(c)] ? caixas[std::size_t(c)]->cor() : -1;
        }
    }
    r.linhas = j.List1->linhas();
    r.selecionada = j.List1->indiceSelecionado();
    r.rotulo = j.Label7->text();
    r.cores = lerArquivo(caminhoCores(t));
    return r;
}

FecharModais::FecharModais()
{
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* f = qobject_cast<Form2*>(modal))
            vistas << f->List1->linhas();
        modal->close();
    });
    timer_.start();
}

ServidorBruto::Resposta resposta(int status, QByteArray corpo, QByteArray tipo)
{
    ServidorBruto::Resposta r;
    r.status = status;
    r.corpo = std::move(corpo);
    r.contentType = std::move(tipo);
    return r;
}

ServidorBruto::Resposta muda()
{
    ServidorBruto::Resposta r;
    r.silencio = true;
    return r;
}

ServidorBruto::Resposta grandeSemTamanho()
{
    return respostaGerada(qint64(64) * 1024 * 1024, false);
}

ServidorBruto::Resposta enormeAnunciada()
{
    return respostaGerada(qint64(1024) * 1024 * 1024, true);
}

ServidorBruto::Resposta lentaMasConstante()
{
    return respostaConstante(2048, 100ms, 30);
}
