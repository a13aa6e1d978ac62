#pragma once

#include <QList>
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
    // The folder that holds the lock once verificar() found it; empty before.
    virtual QString pasta() const { return {}; }
};

// One instance per user: a lock file in XDG_RUNTIME_DIR or, when that is not
// a folder of this user's alone, in one made for it in the temporary folder.
class InstanciaPorTrava final : public InstanciaUnica {
public:
    struct Pasta {
        QString caminho;
        // Made 0700 when missing: a name in the temporary folder that anyone
        // could take first.
        bool criar = false;
    };
    // Tried in order: each is used only when it is a folder, not a link, that
    // this user owns and no one else can write into.
    static QList<Pasta> pastasPadrao();
    // The folder of the temporary folder kept for this user, made when missing.
    static Pasta pastaTemporaria();
    // True when `pasta` (made when it asks to be) passes the checks above.
    static bool usavel(const Pasta& pasta);

    explicit InstanciaPorTrava(QList<Pasta> pastas = pastasPadrao());
    ~InstanciaPorTrava() override;
    InstanciaPorTrava(const InstanciaPorTrava&) = delete;
    InstanciaPorTrava& operator=(const InstanciaPorTrava&) = delete;

    Situacao verificar() override;
    QString motivo() const override { return motivo_; }
    QString pasta() const override { return usada_; }

private:
    static int abrirPasta(const Pasta& pasta, QString& porque);
    Situacao travar(int pasta, const QString& caminho);

    QList<Pasta> pastas_;
    int descritor_ = -1;
    QString usada_;
    QString motivo_;
};
