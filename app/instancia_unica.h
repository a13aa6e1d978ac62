#pragma once

#include <QString>

// Tells whether this instance may run. The kernel drops the lock with its
// holder, so an instance that crashed or was killed never blocks the next.
class InstanciaUnica {
public:
    enum class Situacao {
        Livre,            // no other instance runs; this one now holds the lock
        OutraEmExecucao,  // another instance holds the lock
        Recusada,         // no lock can be had safely; motivo() says why
    };
    virtual ~InstanciaUnica() = default;
    virtual Situacao verificar() = 0;
    // Why verificar() refused, as the player reads it; empty otherwise.
    virtual QString motivo() const { return {}; }
};

// One instance per user: a lock file in XDG_RUNTIME_DIR or, without it, in a
// folder of this user's alone in the temporary folder.
class InstanciaPorTrava final : public InstanciaUnica {
public:
    struct Pasta {
        QString caminho;
        // A folder with a name that anyone could take first: created 0700 when
        // missing, and used only when it is a folder, not a link, that this user
        // owns and no one else can write into.
        bool privada = false;
    };
    static Pasta pastaPadrao();

    explicit InstanciaPorTrava(Pasta pasta = pastaPadrao());
    ~InstanciaPorTrava() override;
    InstanciaPorTrava(const InstanciaPorTrava&) = delete;
    InstanciaPorTrava& operator=(const InstanciaPorTrava&) = delete;

    Situacao verificar() override;
    QString motivo() const override { return motivo_; }

private:
    int abrirPastaPrivada();
    Situacao recusar(const QString& porque);

    Pasta pasta_;
    int descritor_ = -1;
    QString motivo_;
};
