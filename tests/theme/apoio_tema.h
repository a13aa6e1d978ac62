#pragma once

#include "board/tabuleiro.h"
#include "tests/common/falsos.h"
#include "theme/controlador_tema.h"
#include "theme/seletor_cor.h"

#include <QByteArray>
#include <QCheckBox>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <sys/resource.h>

// Answers the colour dialog from a queue (-1, a cancel, when empty) and records every call.
class SeletorFalso final : public SeletorCor {
public:
    struct Chamada {
        QWidget* janelaDona;
        bool paletaCompleta;
        Cor corInicial;
    };
    Cor escolherCor(QWidget* janelaDona, bool paletaCompleta, Cor corInicial) override
    {
        chamadas.append({janelaDona, paletaCompleta, corInicial});
        return respostas.isEmpty() ? -1 : respostas.takeFirst();
    }
    QList<Chamada> chamadas;
    QList<Cor> respostas;
};

inline QByteArray bytes(std::initializer_list<int> valores)
{
    QByteArray b;
    for (int v : valores)
        b.append(static_cast<char>(v));
    return b;
}

inline QByteArray lerArquivo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void escreverArquivo(const QString& caminho, const QByteArray& conteudo)
{
    QFile f(caminho);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(conteudo);
}

// While it lives no file of this process grows past `bytes`: a write across
// the limit writes what fits and returns that count, a write cut short as on
// a device that ran out of room midway. SIGXFSZ is ignored meanwhile, so that
// a write wholly past the limit fails (EFBIG) instead of ending the test.
class LimiteDeArquivo final {
public:
    explicit LimiteDeArquivo(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &antes_);
        sinalAntes_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limite = antes_;
        limite.rlim_cur = std::min(bytes, antes_.rlim_max);
        ok_ = ::setrlimit(RLIMIT_FSIZE, &limite) == 0;
    }
    ~LimiteDeArquivo()
    {
        ::setrlimit(RLIMIT_FSIZE, &antes_);
        std::signal(SIGXFSZ, sinalAntes_);
    }
    LimiteDeArquivo(const LimiteDeArquivo&) = delete;
    LimiteDeArquivo& operator=(const LimiteDeArquivo&) = delete;
    bool ok() const { return ok_; }

private:
    rlimit antes_{};
    void (*sinalAntes_)(int) = SIG_DFL;
    bool ok_ = false;
};

inline QString mensagemDeErro(int codigo)
{
    return QStringLiteral("erro %1\r\n%2").arg(codigo).arg(QString::fromLocal8Bit(std::strerror(codigo)));
}

// The default theme with both switches off, as stored.
inline const QByteArray registroPadrao = bytes({0x00, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x00,
                                                0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00,
                                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});

// What the main window gives the theme: a board, a real "2 cliques pra abrir"
// whose every change saves quietly, and a record of each theme application.
struct JanelaPrincipalFalsa {
    QTemporaryDir pasta;
    QString caminho = pasta.filePath(QStringLiteral("cores.bin"));
    MensageiroFalso mensageiro;
    SeletorFalso seletor;
    Tabuleiro tabuleiro;
    QCheckBox check1;
    QList<int> check1Recebido;
    QList<Tema> aplicados;
    std::unique_ptr<ControladorTema> controlador;

    JanelaPrincipalFalsa()
    {
        ControladorTema::Ligacoes ligacoes;
        ligacoes.tabuleiro = &tabuleiro;
        ligacoes.lerCheck1 = [this] { return check1.isChecked() ? 1 : 0; };
        ligacoes.definirCheck1 = [this](int valor) {
            check1Recebido.append(valor);
            check1.setChecked(valor != 0);
        };
        ligacoes.aplicarTema = [this](const Tema& tema) { aplicados.append(tema); };
        controlador = std::make_unique<ControladorTema>(caminho, mensageiro, seletor, std::move(ligacoes));
        QObject::connect(&check1, &QCheckBox::stateChanged, &check1, [this] { controlador->salvarCores(false); });
    }

    // The theme steps of the start-up, in their order.
    void iniciar()
    {
        controlador->carregarCores();
        controlador->completarTema();
        controlador->derivarTextoAutomatico();
    }
};
